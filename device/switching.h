#pragma once
// Switching a box and reading its state. Pin 3 carries the switch state,
// pin 4 is always driven low. Each operation acts on the device selected
// just before; none selects, waits or reports. Pin results are not used.
#include <cstdint>
#include <optional>
#include <string>

#include "device/simple_io.h"

namespace kelvo {

inline constexpr std::int32_t kSwitchPin = 3;
inline constexpr std::int32_t kCompanionPin = 4;

// Switching several boxes on waits this long after each one, wherever it is
// done (the command line's ALL, the window's "alle EIN", the service), so
// that the boxes' loads do not start at the same instant.
inline constexpr std::uint32_t kSwitchOnStaggerMs = 200;
// A reset holds a box off this long before switching it on again.
inline constexpr std::uint32_t kResetOffMs = 5000;

// SetPin(3), ClearPin(4).
void SwitchOn(SimpleIo& io);
// ClearPin(3), ClearPin(4).
void SwitchOff(SimpleIo& io);

enum class SwitchDirection { kOn, kOff };
// SwitchOn or SwitchOff.
void Switch(SimpleIo& io, SwitchDirection direction);
// What one read of the switch pins gave: on when pin 3 reads exactly 1 and
// pin 4 exactly 0, off for any other levels, nullopt when a read failed (a
// negative result).
using PinReading = std::optional<bool>;
// ReadPinValue(3), then ReadPinValue(4).
PinReading ReadSwitchPins(SimpleIo& io);
// ReadSwitchPins, a failed read taken as off: the command line's answer.
bool IsSwitchedOn(SimpleIo& io);
// ReadPinValue(3) only: u"ON" for any non-zero value, u"OFF" for 0.
std::u16string SwitchStateText(SimpleIo& io);

}  // namespace kelvo
