#include "service/box_scan.h"

#include "device/alias_record.h"
#include "device/switching.h"

namespace kelvo::service {

std::int32_t EnumerateBoxes(SimpleIo& io) {
  io.InitMCP2200(kKelvoVendorId, kKelvoProductId);
  io.IsConnected();
  return io.GetNoOfDevices();
}

std::vector<ScannedBox> ScanBoxes(SimpleIo& io, DeviceIdentitySource* identity) {
  std::vector<ScannedBox> boxes;
  const std::int32_t count = EnumerateBoxes(io);
  for (DeviceIndex i = 0; i < count; ++i) {
    const std::int32_t selected = io.SelectDevice(i);
    io.IsConnected();
    if (selected != 0) continue;
    ScannedBox box;
    box.index = i;
    if (identity != nullptr) box.id = identity->SelectedDeviceId();
    const AliasReadResult record = ReadAliasRecord(io);
    box.valid = record.valid;
    box.alias = record.alias;
    box.on = ReadSwitchPins(io);
    boxes.push_back(std::move(box));
  }
  if (count >= 1) io.SelectDevice(0);
  return boxes;
}

PinReading ReadSwitchPins(SimpleIo& io) {
  const std::int32_t pin3 = io.ReadPinValue(kSwitchPin);
  const std::int32_t pin4 = io.ReadPinValue(kCompanionPin);
  if (pin3 < 0 || pin4 < 0) return std::nullopt;
  return pin3 == 1 && pin4 == 0;
}

PinReading ReadBoxState(SimpleIo& io, DeviceIndex index) {
  const std::int32_t selected = io.SelectDevice(index);
  io.IsConnected();
  if (selected != 0) return std::nullopt;
  return ReadSwitchPins(io);
}

}  // namespace kelvo::service
