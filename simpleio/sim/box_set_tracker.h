#pragma once
// Whether the set of boxes on the bus changed since it was last looked at:
// a box plugged in or pulled out counts, a pin or an EEPROM byte does not.
#include <cstdint>
#include <set>

#include "device/device_change_source.h"
#include "simpleio/sim/sim_bus.h"

namespace kelvo::sim {

class BoxSetTracker {
 public:
  // `bus` is the set to compare the next look with.
  explicit BoxSetTracker(const SimBus& bus) : boxes_(BoxesOn(bus)) {}

  // kArrived when a box is on `bus` that was not before (also when another
  // left at the same time), kRemoved when one left, else kNone. `bus` is the
  // set for the next look.
  DeviceChange Look(const SimBus& bus);

 private:
  static std::set<std::uint64_t> BoxesOn(const SimBus& bus);
  std::set<std::uint64_t> boxes_;
};

}  // namespace kelvo::sim
