#pragma once
// The device calls of the service's reads, over the walk the command line
// and the window also make (device/box_walk.h): identity, alias record,
// pins. They act on the library's one selected device, so they run on the
// device thread only.
#include <optional>
#include <string>
#include <vector>

#include "device/device_identity_source.h"
#include "device/simple_io.h"
#include "device/switching.h"

namespace kelvo::service {

struct ScannedBox {
  DeviceIndex index = -1;
  std::string id;         // empty where the library tells none
  bool valid = false;
  std::u16string alias;   // trimmed when valid, else empty
  PinReading on;
};

// Every box the library can select, in index order: the walk over the
// boxes with, for each one selected, the identity, the alias record and the
// pins. A box that cannot be selected is not listed, as in the window's
// scan. nullopt when the enumeration itself failed (a negative count: the
// library could not look, which says nothing about the boxes).
std::optional<std::vector<ScannedBox>> ScanBoxes(SimpleIo& io, DeviceIdentitySource* identity);

// SelectDevice(index), IsConnected and, when selected, ReadSwitchPins.
PinReading ReadBoxState(SimpleIo& io, DeviceIndex index);

}  // namespace kelvo::service
