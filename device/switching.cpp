/*
 * Drives and reads the two switch pins of the selected box through SimpleIo. Switching always
 * drives the companion pin low. The readers differ in how they treat failed or unexpected levels.
 */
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

PinReading ReadSwitchPins(SimpleIo& io) {
  const std::int32_t switchPin = io.ReadPinValue(kSwitchPin);
  const std::int32_t companionPin = io.ReadPinValue(kCompanionPin);
  // Both pins are read before either result is checked, so a failed first read still issues the
  // second.
  if (switchPin < 0 || companionPin < 0) return std::nullopt;
  // Only levels 1 and 0 mean on; for example 1 and 1 reads as off, not as a failure.
  return switchPin == 1 && companionPin == 0;
}

bool IsSwitchedOn(SimpleIo& io) { return ReadSwitchPins(io).value_or(false); }

std::u16string SwitchStateText(SimpleIo& io) {
  // Pin 4 is not read and failure is not checked, so a negative code such as -1 shows as ON.
  return io.ReadPinValue(kSwitchPin) != 0 ? u"ON" : u"OFF";
}

}  // namespace kelvo
