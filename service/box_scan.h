#pragma once
// The device calls of the service's reads, each a sequence the command line
// and the window also make: enumerate, select, connection query, identity,
// alias record, pins. They act on the library's one selected device, so they
// run on the device thread only.
#include <optional>
#include <string>
#include <vector>

#include "device/device_identity_source.h"
#include "device/simple_io.h"

namespace kelvo::service {

// What one read of the switch pins gave: nullopt when the box could not be
// selected or a pin read failed (a negative result); otherwise on by the
// command line's rule (pin 3 reads 1 and pin 4 reads 0).
using PinReading = std::optional<bool>;

struct ScannedBox {
  DeviceIndex index = -1;
  std::string id;         // empty where the library tells none
  bool valid = false;
  std::u16string alias;   // trimmed when valid, else empty
  PinReading on;
};

// InitMCP2200 with the boxes' vendor and product ID, the connection query,
// GetNoOfDevices: the number of boxes, 0 or less for none.
std::int32_t EnumerateBoxes(SimpleIo& io);

// Every box the library can select, in index order: per index SelectDevice,
// IsConnected, then (selected only) the identity, the alias record and the
// pins; SelectDevice(0) after the loop. A box that cannot be selected is not
// listed, as in the window's scan.
std::vector<ScannedBox> ScanBoxes(SimpleIo& io, DeviceIdentitySource* identity);

// ReadPinValue(3), then ReadPinValue(4), on the selected device.
PinReading ReadSwitchPins(SimpleIo& io);

// SelectDevice(index), IsConnected and, when selected, ReadSwitchPins.
PinReading ReadBoxState(SimpleIo& io, DeviceIndex index);

}  // namespace kelvo::service
