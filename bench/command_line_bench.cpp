// Whole-process cost of a command-line run of the built kelvousb-c against
// the simulated boxes: wall time per run and the child's peak memory, for a
// switch by alias and for ALL off (neither makes a wait of its own).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "bench/bench_process.h"

namespace {

using kelvo::bench::ChildUsage;
using kelvo::bench::kBin;
using kelvo::bench::Run;

void RunCommand(benchmark::State& state, const std::string& alias, const std::string& word,
                int expectedExit) {
  const int boxes = static_cast<int>(state.range(0));
  kelvo::bench::PrepareBus(kelvo::bench::BenchBusFile(std::to_string(boxes)), boxes);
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
