#pragma once
// An access library's stable name for the selected box: one that survives
// replugging and a new enumeration order (a real box's USB serial number, or
// its port path where the serial is missing or shared; a simulated box's
// serial from the bus tool). Only some libraries offer it (ours); without it
// the alias is a box's only name.
#include <string>

namespace kelvo {

class DeviceIdentitySource {
 public:
  virtual ~DeviceIdentitySource() = default;
  // The identity of the device selected last, as UTF-8; empty when the
  // library cannot tell one (nothing selected, the box gone).
  virtual std::string SelectedDeviceId() = 0;
};

}  // namespace kelvo
