// The hot-plug extension of the simulated library on Linux: the bus file's
// folder watched by inotify, and a change reported only when the set of
// boxes on the bus differs from the one last reported.
#include <memory>

#include "abi/simpleio_abi.h"
#include "simpleio/sim/box_set_tracker.h"
#include "simpleio/sim/bus_folder_watch.h"
#include "simpleio/sim/simulator_instance.h"

SIMPLEIO_DEVICE_CHANGE_FUNCTIONS(SIMPLEIO_DECLARE_EXPORT)

namespace {

using kelvo::DeviceChange;
using kelvo::sim::Simulator;

struct DeviceWatch {
  std::unique_ptr<kelvo::sim::BusFolderWatch> folder;
  std::unique_ptr<kelvo::sim::BoxSetTracker> tracker;
};

DeviceWatch& TheWatch() {
  static DeviceWatch watch;
  return watch;
}

kelvo::sim::SimBus CurrentBus(Simulator& simulator) {
  kelvo::sim::SimBus now;
  simulator.store.Read([&](const kelvo::sim::SimBus& bus) { now = bus; });
  return now;
}

// The watch starts with the boxes on the bus at the first call.
DeviceWatch& StartedWatch(Simulator& simulator) {
  DeviceWatch& watch = TheWatch();
  if (!watch.folder) {
    watch.folder = std::make_unique<kelvo::sim::BusFolderWatch>(kelvo::sim::BusFilePath());
    watch.tracker = std::make_unique<kelvo::sim::BoxSetTracker>(CurrentBus(simulator));
  }
  return watch;
}

}  // namespace

std::int32_t SIMPLEIO_CALL GetDeviceChangeHandle() {
  return kelvo::sim::RunOnSimulator(
      [](Simulator& simulator) { return StartedWatch(simulator).folder->Descriptor(); });
}

std::int32_t SIMPLEIO_CALL TakeDeviceChange() {
  return kelvo::sim::RunOnSimulator([](Simulator& simulator) -> std::int32_t {
    DeviceWatch& watch = StartedWatch(simulator);
    if (!watch.folder->DrainTouchedBusFile()) return SIMPLEIO_NO_DEVICE_CHANGE;
    switch (watch.tracker->Look(CurrentBus(simulator))) {
      case DeviceChange::kArrived:
        return SIMPLEIO_DEVICE_ARRIVED;
      case DeviceChange::kRemoved:
        return SIMPLEIO_DEVICE_REMOVED;
      case DeviceChange::kNone:
        break;
    }
    return SIMPLEIO_NO_DEVICE_CHANGE;
  });
}
