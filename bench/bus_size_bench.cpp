// What the number of simulated boxes costs, as ratios from one run:
//   SwitchByAlias/N   `kelvousb-c Ziel off` over N boxes (the last is Ziel,
//                     so the lookup reads them all), whole process, against
//                     NeverLoadsTheLibrary (`kelvousb-c Ziel toggle`, exit 20,
//                     the library is never loaded): counter x_never_loads;
//   LibraryRead/N     one ReadEEPROM of the built libSimpleIO-UM.so, loaded
//                     into this process as the program loads it, with N boxes
//                     on the bus, against the same with 8 boxes: x_8_boxes;
//   LibrarySwitch/N   one SetPin or ClearPin, which rewrites the bus file, so
//                     it grows with the bus: x_8_boxes.
// The figures for the comparisons run first (they are registered first).
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <chrono>
#include <map>
#include <string>

#include "abi/simpleio_abi.h"
#include "bench/bench_process.h"

namespace {

using kelvo::bench::kBin;
using kelvo::bench::Run;
using Clock = std::chrono::steady_clock;

constexpr int kReferenceBoxes = 8;

double& NeverLoadsSeconds() {
  static double seconds = 0;
  return seconds;
}

std::map<std::string, double>& ReferenceSeconds() {
  static std::map<std::string, double> perName;
  return perName;
}

double SecondsPerIteration(const benchmark::State& state, Clock::duration spent) {
  return std::chrono::duration<double>(spent).count() / static_cast<double>(state.iterations());
}

void WholeProcess(benchmark::State& state, const std::string& word, int expectedExit) {
  const int boxes = static_cast<int>(state.range(0));
  kelvo::bench::PrepareBus(kelvo::bench::BenchBusFile("size-" + std::to_string(boxes)), boxes);
  const std::string program = (kBin / "kelvousb-c").string();
  const Clock::time_point start = Clock::now();
  for (auto _ : state) {
    if (Run({program, "Ziel", word}).exitCode != expectedExit) {
      state.SkipWithError("unexpected exit code");
      return;
    }
  }
  const double seconds = SecondsPerIteration(state, Clock::now() - start);
  if (word == "toggle") {
    NeverLoadsSeconds() = seconds;
  } else if (NeverLoadsSeconds() > 0) {
    state.counters["x_never_loads"] = seconds / NeverLoadsSeconds();
  }
}

void NeverLoadsTheLibrary(benchmark::State& state) { WholeProcess(state, "toggle", 20); }
void SwitchByAlias(benchmark::State& state) { WholeProcess(state, "off", 10); }

// The built library in this process, bound by name as the program binds it.
// Its bus file is the one SIMPLEIO_SIM_BUS named at its first call; each
// benchmark fills that file anew, and the library sees the change.
struct LoadedLibrary {
  void* handle = dlopen(SIMPLEIO_SIM_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  kelvo::abi::InitMCP2200Fn init = Find<kelvo::abi::InitMCP2200Fn>("InitMCP2200");
  kelvo::abi::SelectDeviceFn select = Find<kelvo::abi::SelectDeviceFn>("SelectDevice");
  kelvo::abi::ReadEEPROMFn readEeprom = Find<kelvo::abi::ReadEEPROMFn>("ReadEEPROM");
  kelvo::abi::SetPinFn setPin = Find<kelvo::abi::SetPinFn>("SetPin");
  kelvo::abi::ClearPinFn clearPin = Find<kelvo::abi::ClearPinFn>("ClearPin");

  template <typename Function>
  Function Find(const char* name) {
    return handle != nullptr ? reinterpret_cast<Function>(dlsym(handle, name)) : nullptr;
  }
  bool Complete() const { return init && select && readEeprom && setPin && clearPin; }
};

LoadedLibrary& Library() {
  static LoadedLibrary library;
  return library;
}

const std::filesystem::path& LibraryBus() {
  static const std::filesystem::path bus = kelvo::bench::BenchBusFile("library");
  return bus;
}

template <typename Call>
void LibraryCalls(benchmark::State& state, const std::string& name, Call call) {
  const int boxes = static_cast<int>(state.range(0));
  kelvo::bench::PrepareBus(LibraryBus(), boxes);
  LoadedLibrary& library = Library();
  if (!library.Complete()) {
    state.SkipWithError("libSimpleIO-UM.so not loaded");
    return;
  }
  constexpr std::int32_t kVendor = 0x04D8;
  constexpr std::int32_t kProduct = 0x00DF;
  library.init(kVendor, kProduct);
  if (library.select(boxes - 1) != 0) {
    state.SkipWithError("last box not selectable");
    return;
  }
  std::int64_t count = 0;
  const Clock::time_point start = Clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(call(library, count++));
  const double seconds = SecondsPerIteration(state, Clock::now() - start);
  if (boxes == kReferenceBoxes) ReferenceSeconds()[name] = seconds;
  const auto reference = ReferenceSeconds().find(name);
  if (reference != ReferenceSeconds().end()) state.counters["x_8_boxes"] = seconds / reference->second;
}

void LibraryRead(benchmark::State& state) {
  LibraryCalls(state, "read", [](LoadedLibrary& library, std::int64_t) { return library.readEeprom(230); });
}

void LibrarySwitch(benchmark::State& state) {
  LibraryCalls(state, "switch", [](LoadedLibrary& library, std::int64_t count) {
    return count % 2 == 0 ? library.setPin(3) : library.clearPin(3);
  });
}

BENCHMARK(NeverLoadsTheLibrary)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SwitchByAlias)->Arg(1)->Arg(8)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LibraryRead)->Arg(kReferenceBoxes)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(LibrarySwitch)->Arg(kReferenceBoxes)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
