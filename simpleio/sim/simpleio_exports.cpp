// The simulated access library as a shared library: the SimpleIO-UM
// functions, exported by plain name, over the bus file that BusFilePath()
// names.
#include <cstdio>

#include "abi/simpleio_abi.h"
#include "simpleio/sim/simulator_instance.h"

SIMPLEIO_FUNCTIONS(SIMPLEIO_DECLARE_EXPORT)

namespace kelvo::sim {

Simulator& TheSimulator() {
  static Simulator simulator;
  return simulator;
}

// The calls themselves fail as the library's contract says.
void ReportStoreError(Simulator& simulator) {
  const std::string& error = simulator.library.LastStoreError();
  if (error.empty() || error == simulator.reportedError) return;
  simulator.reportedError = error;
  std::fprintf(stderr, "SimpleIO-UM (Simulation): %s\n", error.c_str());
}

}  // namespace kelvo::sim

#define SIMPLEIO_DEFINE_EXPORT(Result, Name, Params, Args)                                    \
  Result SIMPLEIO_CALL Name Params {                                                          \
    return kelvo::sim::RunOnSimulator(                                                        \
        [&](kelvo::sim::Simulator& simulator) { return simulator.library.Name Args; });       \
  }
SIMPLEIO_FUNCTIONS(SIMPLEIO_DEFINE_EXPORT)
#undef SIMPLEIO_DEFINE_EXPORT
