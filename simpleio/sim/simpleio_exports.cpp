// The simulated access library as a shared library: the SimpleIO-UM
// functions, exported by plain name, over the bus file that BusFilePath()
// names. The C interface has no handle, so the library state is one
// instance per process, made on the first call.
#include <cstdio>
#include <mutex>
#include <string>

#include "simpleio/simpleio_abi.h"
#include "simpleio/sim/sim_library.h"
#include "simpleio/sim/wall_clock.h"

SIMPLEIO_FUNCTIONS(SIMPLEIO_DECLARE_EXPORT)

namespace {

using kelvo::sim::SimLibrary;

struct Simulator {
  kelvo::sim::WallClock clock;
  kelvo::sim::FileBusStore store{kelvo::sim::BusFilePath(), clock};
  SimLibrary library{store, clock};
  std::mutex mutex;
  std::string reportedError;
};

Simulator& Instance() {
  static Simulator simulator;
  return simulator;
}

// A broken bus is said once on stderr, not once per call; the calls
// themselves fail as the library's contract says.
void ReportStoreError(Simulator& simulator) {
  const std::string& error = simulator.library.LastStoreError();
  if (error.empty() || error == simulator.reportedError) return;
  simulator.reportedError = error;
  std::fprintf(stderr, "SimpleIO-UM (Simulation): %s\n", error.c_str());
}

template <typename Call>
auto Run(Call call) {
  Simulator& simulator = Instance();
  const std::lock_guard<std::mutex> guard(simulator.mutex);
  const auto result = call(simulator.library);
  ReportStoreError(simulator);
  return result;
}

}  // namespace

#define SIMPLEIO_DEFINE_EXPORT(Result, Name, Params, Args) \
  Result SIMPLEIO_CALL Name Params {                       \
    return Run([&](SimLibrary& library) { return library.Name Args; }); \
  }
SIMPLEIO_FUNCTIONS(SIMPLEIO_DEFINE_EXPORT)
#undef SIMPLEIO_DEFINE_EXPORT
