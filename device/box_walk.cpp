/*
 * Runs the call sequence that every mode shares: enumeration, then SelectDevice and IsConnected
 * for each index before the mode's visit, and device 0 selected again after a walk that ran to its
 * end.
 */
#include "device/box_walk.h"

namespace kelvo {

std::int32_t EnumerateBoxes(SimpleIo& io) {
  io.InitMCP2200(kKelvoVendorId, kKelvoProductId);
  io.IsConnected();
  return io.GetNoOfDevices();
}

bool VisitBoxes(SimpleIo& io, std::int32_t count, const BoxVisit& visit) {
  for (DeviceIndex i = 0; i < count; ++i) {
    const bool selected = io.SelectDevice(i) == 0;
    io.IsConnected();
    if (visit(i, selected) == WalkStep::kStop) return false;
  }
  // Skipped for a count of 0 or less, so an enumeration that found no box is followed by no
  // selection.
  if (count >= 1) io.SelectDevice(0);
  return true;
}

void SwitchEveryBox(SimpleIo& io, SwitchDirection direction, Clock& clock) {
  VisitBoxes(io, EnumerateBoxes(io), [&](DeviceIndex, bool selected) {
    if (selected) {
      io.IsConnected();
      Switch(io, direction);
    }
    io.IsConnected();
    // Only switching on waits, and only after a box that was selected.
    if (selected && direction == SwitchDirection::kOn) clock.Sleep(kSwitchOnStaggerMs);
    return WalkStep::kNext;
  });
}

}  // namespace kelvo
