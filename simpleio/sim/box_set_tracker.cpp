/*
 * Compares the chip IDs on the bus with the set seen at the previous look; a set counts a repeated
 * ID once.
 */
#include "simpleio/sim/box_set_tracker.h"

#include <algorithm>

namespace kelvo::sim {

std::set<std::uint64_t> BoxSetTracker::BoxesOn(const SimBus& bus) {
  std::set<std::uint64_t> boxes;
  for (const SimChip& chip : bus.chips) boxes.insert(chip.id);
  return boxes;
}

DeviceChange BoxSetTracker::Look(const SimBus& bus) {
  std::set<std::uint64_t> now = BoxesOn(bus);
  // {1,2} then {2,3}: 3 is new and 1 is gone, so both flags are set and the arrival wins below.
  const bool arrived = !std::includes(boxes_.begin(), boxes_.end(), now.begin(), now.end());
  const bool removed = !std::includes(now.begin(), now.end(), boxes_.begin(), boxes_.end());
  boxes_ = std::move(now);
  if (arrived) return DeviceChange::kArrived;
  return removed ? DeviceChange::kRemoved : DeviceChange::kNone;
}

}  // namespace kelvo::sim
