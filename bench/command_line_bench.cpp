// Whole-process cost of a command-line run of the built kelvousb-c against
// the simulated boxes: wall time per run and the child's peak memory, for a
// switch by alias and for ALL off (neither makes a wait of its own).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
const fs::path kBin = KELVO_BIN_DIR;

struct ChildUsage {
  int exitCode;
  long peakKiB;
};

ChildUsage Run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    freopen("/dev/null", "w", stdout);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, usage.ru_maxrss};
}

void PrepareBus(int boxes) {
  const fs::path bus = fs::temp_directory_path() / ("kelvo-bench-bus-" + std::to_string(boxes));
  setenv("SIMPLEIO_SIM_BUS", bus.c_str(), 1);
  const std::string sim = (kBin / "simpleio-sim").string();
  Run({sim, "reset"});
  for (int i = 0; i < boxes; ++i) {
    // the box we switch by alias is the last one, so the lookup reads them all
    Run({sim, "add", i == boxes - 1 ? "Ziel" : "Box" + std::to_string(i)});
  }
}

void RunCommand(benchmark::State& state, const std::string& alias, const std::string& word,
                int expectedExit) {
  PrepareBus(static_cast<int>(state.range(0)));
  const std::string program = (kBin / "kelvousb-c").string();
  long peak = 0;
  for (auto _ : state) {
    const ChildUsage usage = Run({program, alias, word});
    if (usage.exitCode != expectedExit) {
      state.SkipWithError("unexpected exit code");
      break;
    }
    peak = std::max(peak, usage.peakKiB);
  }
  state.counters["peak_KiB"] = static_cast<double>(peak);
}

void SwitchByAlias(benchmark::State& state) { RunCommand(state, "Ziel", "off", 10); }
void AllOff(benchmark::State& state) { RunCommand(state, "ALL", "off", 10); }

// What any process start costs here, for comparison.
void StartOfATrivialProcess(benchmark::State& state) {
  long peak = 0;
  for (auto _ : state) peak = std::max(peak, Run({"/bin/true"}).peakKiB);
  state.counters["peak_KiB"] = static_cast<double>(peak);
}

BENCHMARK(StartOfATrivialProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SwitchByAlias)->Arg(1)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(AllOff)->Arg(1)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
