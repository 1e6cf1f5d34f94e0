#pragma once
// What the benchmarks of the built programs share: running one program as a
// child process, and a simulated bus of a given number of boxes made with
// the built bus tool.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace kelvo::bench {

inline const std::filesystem::path kBin = KELVO_BIN_DIR;

struct ChildUsage {
  int exitCode;
  long peakKiB;
};

// Runs `args` (the program first) with stdout on /dev/null and waits for it.
inline ChildUsage Run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(126);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, usage.ru_maxrss};
}

// A bus of `boxes` boxes in `bus`, named by SIMPLEIO_SIM_BUS from now on, and
// an empty journal. The last box is "Ziel", so a lookup of it reads them all.
inline void PrepareBus(const std::filesystem::path& bus, int boxes) {
  setenv("SIMPLEIO_SIM_BUS", bus.c_str(), 1);
  const std::string sim = (kBin / "simpleio-sim").string();
  Run({sim, "reset"});
  for (int i = 0; i < boxes; ++i) Run({sim, "add", i == boxes - 1 ? "Ziel" : "Box" + std::to_string(i)});
}

inline std::filesystem::path BenchBusFile(const std::string& name) {
  return std::filesystem::temp_directory_path() / ("kelvo-bench-bus-" + name);
}

}  // namespace kelvo::bench
