#pragma once
// What the benchmarks of the built programs share: running one program as a
// child process, and a simulated bus of a given number of boxes made with
// the built bus tool.
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/process.h"

namespace kelvo::bench {

inline const std::filesystem::path kBin = KELVO_BIN_DIR;

struct ChildUsage {
  int exitCode;
  long peakKiB;
};

// Runs `args` (the program first) with its output thrown away and waits for
// it; 127 when it cannot be started.
inline ChildUsage Run(const std::vector<std::string>& args) {
  kelvo::testing::ChildOptions options;
  options.output = kelvo::testing::Stream::kDropped;
  options.errors = kelvo::testing::Stream::kDropped;
  try {
    kelvo::testing::ChildProcess child(args.front(), {args.begin() + 1, args.end()}, options);
    const kelvo::testing::ChildEnding& ending = child.Wait();
    return {ending.exitCode, ending.peakKiB};
  } catch (const std::runtime_error&) {
    return {127, 0};
  }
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
