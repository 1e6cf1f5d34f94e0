/*
 * Turns two command-line arguments into one action on the boxes and an exit code. The second
 * argument is parsed into a Command; the first is trimmed and used as an alias, or as ALL for
 * every box. Execute does the switching through SimpleIo and the given Clock. An unknown alias
 * throws ProcessEnd from FindDeviceByAlias, which RunCommandLine catches, so the exit code comes
 * either from Execute's return value or from that exception.
 */
#include "cli/command_line.h"

#include <array>
#include <string>
#include <utility>

#include "cli/exit_codes.h"
#include "device/alias_record.h"
#include "device/box_walk.h"
#include "device/switching.h"
#include "text/text_rules.h"

namespace kelvo {
namespace {

// Compared only after UpperAscii, so "all", "All" and "ALL" all mean every box.
constexpr std::u16string_view kAllWord = u"ALL";

// Several words map to one command; ParseCommand takes the first exact match on the upper-cased
// argument, so the order here does not matter.
constexpr std::array<std::pair<std::u16string_view, Command>, 10> kCommandWords{{
    {u"STATUS", Command::kStatus},
    {u"STATUS?", Command::kStatus},
    {u"?", Command::kStatus},
    {u"RESET", Command::kReset},
    {u"1", Command::kOn},
    {u"EIN", Command::kOn},
    {u"ON", Command::kOn},
    {u"0", Command::kOff},
    {u"AUS", Command::kOff},
    {u"OFF", Command::kOff},
}};

bool MeansAllBoxes(std::u16string_view alias) { return UpperAscii(alias) == kAllWord; }

// FindDeviceByAlias throws before any selection when the alias is unknown; the box is switched
// only when SelectDevice returns 0, and IsConnected runs again either way.
void SwitchOneBox(SimpleIo& io, SwitchDirection direction, std::u16string_view alias) {
  const DeviceIndex index = FindDeviceByAlias(io, alias);
  if (io.SelectDevice(index) == 0) {
    io.IsConnected();
    Switch(io, direction);
  }
  io.IsConnected();
}

// Reset is off, then a blocking wait of kResetOffMs on the given clock, then on, and exits 12; on
// a virtual clock the wait costs no real time.
int Execute(SimpleIo& io, Clock& clock, Command command, std::u16string_view alias) {
  switch (command) {
    case Command::kOff:
      SwitchOffByAlias(io, clock, alias);
      return kExitSwitchedOff;
    case Command::kOn:
      SwitchOnByAlias(io, clock, alias);
      return kExitSwitchedOn;
    case Command::kReset:
      SwitchOffByAlias(io, clock, alias);
      clock.Sleep(kResetOffMs);
      SwitchOnByAlias(io, clock, alias);
      return kExitResetDone;
    case Command::kStatus:
      return QueryStateByAlias(io, alias);
  }
  // Reached only for a Command value outside the four enumerators.
  return kExitParameterError;
}

}  // namespace

// Example: "ein" becomes "EIN" and yields kOn, while " on" with a leading space matches nothing,
// because the argument is not trimmed.
std::optional<Command> ParseCommand(std::u16string_view argument) {
  const std::u16string upper = UpperAscii(argument);
  for (const auto& [word, command] : kCommandWords) {
    if (upper == word) return command;
  }
  return std::nullopt;
}

int RunCommandLine(SimpleIo& io, Clock& clock, std::u16string_view first,
                   std::u16string_view second) {
  // Only the alias is trimmed; the command word is matched as given.
  const std::u16string alias = Trim(first);
  const std::optional<Command> command = ParseCommand(second);
  // The word is checked before Execute, so an unknown word exits 20 without touching any box.
  if (!command) return kExitParameterError;
  try {
    return Execute(io, clock, *command, alias);
  } catch (const ProcessEnd& end) {
    return end.exitCode;
  }
}

DeviceIndex FindDeviceByAlias(SimpleIo& io, std::u16string_view alias) {
  DeviceIndex found = -1;
  // The walk never stops early and each match overwrites found, so with duplicate aliases the last
  // box wins; only boxes that could be selected have their alias record read.
  VisitBoxes(io, EnumerateBoxes(io), [&](DeviceIndex i, bool selected) {
    if (selected && ReadAliasRecord(io).alias == alias) found = i;
    return WalkStep::kNext;
  });
  // -1 is the not-found marker; any valid index replaces it.
  if (found == -1) throw ProcessEnd{kExitParameterError};
  return found;
}

void SwitchOnByAlias(SimpleIo& io, Clock& clock, std::u16string_view alias) {
  if (MeansAllBoxes(alias)) {
    SwitchEveryBox(io, SwitchDirection::kOn, clock);
  } else {
    SwitchOneBox(io, SwitchDirection::kOn, alias);
  }
}

void SwitchOffByAlias(SimpleIo& io, Clock& clock, std::u16string_view alias) {
  if (MeansAllBoxes(alias)) {
    SwitchEveryBox(io, SwitchDirection::kOff, clock);
  } else {
    SwitchOneBox(io, SwitchDirection::kOff, alias);
  }
}

int QueryStateByAlias(SimpleIo& io, std::u16string_view alias) {
  const DeviceIndex index = FindDeviceByAlias(io, alias);
  // Stays 10 when selection fails, so a box that cannot be selected reports as off.
  int result = kExitSwitchedOff;
  if (io.SelectDevice(index) == 0) {
    io.IsConnected();
    if (IsSwitchedOn(io)) result = kExitSwitchedOn;
  }
  return result;
}

}  // namespace kelvo
