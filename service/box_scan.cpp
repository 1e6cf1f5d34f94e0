/*
 * Makes the service's device calls: a full scan collecting each selectable box's id, alias record
 * and pins, and a single box's pin reading.
 */
#include "service/box_scan.h"

#include "device/alias_record.h"
#include "device/box_walk.h"

namespace kelvo::service {

std::optional<std::vector<ScannedBox>> ScanBoxes(SimpleIo& io, DeviceIdentitySource* identity) {
  const std::int32_t count = EnumerateBoxes(io);
  if (count < 0) return std::nullopt;
  std::vector<ScannedBox> boxes;
  // Boxes the walk could not select are skipped, and the walk always continues to the next.
  VisitBoxes(io, count, [&](DeviceIndex i, bool selected) {
    if (!selected) return WalkStep::kNext;
    ScannedBox box;
    box.index = i;
    // Without an identity source, ids stay empty, so the registry matches boxes by index and alias
    // record.
    if (identity != nullptr) box.id = identity->SelectedDeviceId();
    const AliasReadResult record = ReadAliasRecord(io);
    box.valid = record.valid;
    box.alias = record.alias;
    box.on = ReadSwitchPins(io);
    boxes.push_back(std::move(box));
    return WalkStep::kNext;
  });
  return boxes;
}

PinReading ReadBoxState(SimpleIo& io, DeviceIndex index) {
  const std::int32_t selected = io.SelectDevice(index);
  io.IsConnected();
  // A failed selection becomes a failed reading (nullopt), which the registry counts toward an
  // unknown state.
  if (selected != 0) return std::nullopt;
  return ReadSwitchPins(io);
}

}  // namespace kelvo::service
