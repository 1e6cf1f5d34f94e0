#pragma once
// Command-line control: two arguments, an alias (or ALL) and a command
// word, and the process exit code as the only report.
#include <optional>
#include <string_view>

#include "device/simple_io.h"
#include "base/clock.h"

namespace kelvo {

enum class Command { kStatus, kReset, kOn, kOff };

// The command a second argument names: upper-cased (a..z only), not
// trimmed, compared exactly with the command words; nullopt for none.
std::optional<Command> ParseCommand(std::u16string_view argument);

// Runs one command-line call and returns the exit code the process ends
// with: 10, 11, 12 or 20. Touches no box when the command word is unknown.
int RunCommandLine(SimpleIo& io, Clock& clock, std::u16string_view first,
                   std::u16string_view second);

// Thrown where a call ends the process: the entry point catches it and
// returns the code, so that clean-up still runs.
struct ProcessEnd {
  int exitCode;
};

// The index of the last box whose alias equals `alias` exactly; device 0 is
// selected again afterwards. Throws ProcessEnd{20} when no box carries it.
DeviceIndex FindDeviceByAlias(SimpleIo& io, std::u16string_view alias);

// Switch the box with `alias`, or every box for any case of "ALL". Switching
// on waits 200 ms after each box it switched on, so that the boxes' loads do
// not start at the same instant. Throw ProcessEnd{20} for an unknown alias.
void SwitchOnByAlias(SimpleIo& io, Clock& clock, std::u16string_view alias);
void SwitchOffByAlias(SimpleIo& io, Clock& clock, std::u16string_view alias);

// 11 when the box with `alias` is on by the pin rule, else 10 (also when it
// cannot be selected). "ALL" is an alias like any other here. Throws
// ProcessEnd{20} for an unknown alias.
int QueryStateByAlias(SimpleIo& io, std::u16string_view alias);

}  // namespace kelvo
