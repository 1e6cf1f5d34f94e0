#include "device/switching.h"

namespace kelvo {

void SwitchOn(SimpleIo& io) {
  io.SetPin(kSwitchPin);
  io.ClearPin(kCompanionPin);
}

void SwitchOff(SimpleIo& io) {
  io.ClearPin(kSwitchPin);
  io.ClearPin(kCompanionPin);
}

void Switch(SimpleIo& io, SwitchDirection direction) {
  if (direction == SwitchDirection::kOn) {
    SwitchOn(io);
  } else {
    SwitchOff(io);
  }
}

bool IsSwitchedOn(SimpleIo& io) {
  const std::int32_t switchPin = io.ReadPinValue(kSwitchPin);
  const std::int32_t companionPin = io.ReadPinValue(kCompanionPin);
  return switchPin == 1 && companionPin == 0;
}

std::u16string SwitchStateText(SimpleIo& io) {
  return io.ReadPinValue(kSwitchPin) != 0 ? u"ON" : u"OFF";
}

}  // namespace kelvo
