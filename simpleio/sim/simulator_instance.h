#pragma once
// The one simulated library of a process, behind the exported C functions.
// The C interface has no handle, so the state is one instance per process,
// made on the first call; calls from several threads take turns.
#include <mutex>
#include <string>

#include "simpleio/sim/file_bus_store.h"
#include "simpleio/sim/sim_library.h"
#include "simpleio/sim/wall_clock.h"

namespace kelvo::sim {

struct Simulator {
  WallClock clock;
  FileBusStore store{BusFilePath(), clock};
  SimLibrary library{store, clock};
  std::mutex mutex;
  std::string reportedError;
};

Simulator& TheSimulator();

// A broken bus is said once on stderr, not once per call.
void ReportStoreError(Simulator& simulator);

template <typename Call>
auto RunOnSimulator(Call call) {
  Simulator& simulator = TheSimulator();
  const std::lock_guard<std::mutex> guard(simulator.mutex);
  const auto result = call(simulator);
  ReportStoreError(simulator);
  return result;
}

}  // namespace kelvo::sim
