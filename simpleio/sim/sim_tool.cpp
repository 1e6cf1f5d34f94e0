/*
 * Implements the simpleio-sim commands over a BusStore. RunSimTool answers help and version
 * itself, looks the first argument up in the command table, checks the argument count against that
 * command's bounds and passes the remaining arguments to its handler. Each handler parses and
 * checks all of its own arguments before it touches the store, so wrong use leaves the bus
 * unchanged. Changes run inside one store Modify and displays inside one store Read, where a box
 * index is checked against the bus as it stands at that moment. The Tool's WrongUse and Finished
 * turn every outcome into a message on err and one of the three exit codes.
 */
#include "simpleio/sim/sim_tool.h"

#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <variant>

#include "device/alias_record.h"
#include "simpleio/sim/bus_table.h"
#include "simpleio/sim/decimal_text.h"
#include "simpleio/sim/fault_text.h"
#include "text/utf.h"

namespace kelvo::sim {
namespace {

using Args = std::vector<std::string>;

constexpr std::string_view kUsage =
    "Aufruf: simpleio-sim BEFEHL ...   (Busdatei: $SIMPLEIO_SIM_BUS)\n"
    "  reset                        leerer Bus, leeres Journal\n"
    "  add [ALIAS]                  neue Box mit diesem Alias (ohne: 22 Nullbytes) und einer neuen\n"
    "                               Seriennummer (SIM-000001, ...); gibt ihren Index aus\n"
    "  add --invalid                neue Box, deren Aliasdatensatz ungültig ist\n"
    "  remove INDEX                 Box abziehen; die folgenden rücken auf\n"
    "  list                         Tabelle der Boxen mit Seriennummer\n"
    "  pins INDEX                   was Pin 3 und Pin 4 lesen, als \"P3 P4\"\n"
    "  set INDEX pin3=N pin4=N      Lesewert erzwingen (ganze Zahl); pinN=- hebt ihn auf\n"
    "  input INDEX PIN 0|1          Pegel an einem Eingangspin\n"
    "  eeprom INDEX                 die 22 Bytes des Aliasdatensatzes (230..251)\n"
    "  eeprom INDEX ADDR VALUE      ein Byte schreiben\n"
    "  fail INDEX select|read:ADDR|write:ADDR|configure\n"
    "                               diesen Aufruf für die Box fehlschlagen lassen\n"
    "  heal INDEX [FEHLER]          eingestellte Fehler (alle oder einen) aufheben\n"
    "  journal                      alle Bibliotheksaufrufe seit reset, mit ms\n"
    "  --help, -h                   diese Hilfe\n"
    "  --version                    die Version des Werkzeugs\n";

// Bundles what every handler needs, so that the command table can hold handlers of one signature.
struct Tool {
  BusStore& store;
  const Clock& clock;
  std::ostream& out;
  std::ostream& err;

  // Reports a usage, index or value problem. Callers return it before any store call, or after a
  // store call that stored nothing.
  int WrongUse(const std::string& message) const {
    err << "simpleio-sim: " << message << '\n';
    return kToolWrongUse;
  }
  // Maps a store result to kToolDone, or prints the store's message and gives kToolBusFailed.
  int Finished(const StoreStatus& status) const {
    if (status.Ok()) return kToolDone;
    err << "simpleio-sim: " << status.error << '\n';
    return kToolBusFailed;
  }
};

using Handler = std::function<int(const Tool&, const Args&)>;

// The bounds count only the arguments after the command name.
struct Command {
  std::size_t minArgs;
  std::size_t maxArgs;
  Handler run;
};

std::optional<std::size_t> ParseIndex(std::string_view text) {
  // The parse is bounded by 1 << 20, so text outside that range, or not decimal, gives no index at
  // all.
  const auto value = ParseUnsignedDecimal(text, 1u << 20);
  if (!value) return std::nullopt;
  return static_cast<std::size_t>(*value);
}

// For "remove 5" with two boxes on the bus, this gives "keine Box mit Index 5 (am Bus: 2 Boxen)".
// Exactly one box takes the singular "Box".
std::string UnknownIndex(std::string_view text, std::size_t boxes) {
  return "keine Box mit Index " + std::string(text) + " (am Bus: " + std::to_string(boxes) +
         (boxes == 1 ? " Box)" : " Boxen)");
}

// Runs `change` on box `indexText` in one locked change of the bus; an
// unknown index is reported and nothing is stored.
int ChangeBox(const Tool& tool, std::string_view indexText, const std::function<void(SimBus&, std::size_t)>& change) {
  const auto index = ParseIndex(indexText);
  if (!index) return tool.WrongUse("INDEX muss eine Zahl ab 0 sein: " + std::string(indexText));
  std::optional<std::size_t> unknownWithBoxes;
  const StoreStatus status = tool.store.Modify([&](SimBus& bus) {
    // The index is checked inside the locked change, against the bus as read here, so another
    // process that removes boxes in between cannot make the change hit a missing box.
    if (*index >= bus.chips.size()) {
      unknownWithBoxes = bus.chips.size();
      return false;
    }
    change(bus, *index);
    return true;
  });
  // A store failure takes precedence over an unknown index, because the box count is only trusted
  // when the store call succeeded.
  if (status.Ok() && unknownWithBoxes) return tool.WrongUse(UnknownIndex(indexText, *unknownWithBoxes));
  return tool.Finished(status);
}

int ChangeChip(const Tool& tool, std::string_view indexText, const std::function<void(SimChip&)>& change) {
  return ChangeBox(tool, indexText, [&](SimBus& bus, std::size_t index) { change(bus.chips[index]); });
}

// The read-only counterpart of ChangeBox. `show` writes while the bus is held, so its output
// matches one consistent state of the bus.
int ShowBox(const Tool& tool, std::string_view indexText, const std::function<void(const SimChip&)>& show) {
  const auto index = ParseIndex(indexText);
  if (!index) return tool.WrongUse("INDEX muss eine Zahl ab 0 sein: " + std::string(indexText));
  std::optional<std::size_t> unknownWithBoxes;
  const StoreStatus status = tool.store.Read([&](const SimBus& bus) {
    if (*index < bus.chips.size()) {
      show(bus.chips[*index]);
    } else {
      unknownWithBoxes = bus.chips.size();
    }
  });
  if (status.Ok() && unknownWithBoxes) return tool.WrongUse(UnknownIndex(indexText, *unknownWithBoxes));
  return tool.Finished(status);
}

int Reset(const Tool& tool, const Args&) {
  // The clock time given here becomes the bus's reset time, from which the library's journal times
  // are counted.
  const int result = tool.Finished(tool.store.Reset(tool.clock.NowMs()));
  // A damaged bus is not reset over: what it held may still be wanted.
  if (result == kToolBusFailed) tool.err << "simpleio-sim: um neu anzufangen, die Busdatei löschen\n";
  return result;
}

// The alias as the record stores it, or a message why it cannot be stored.
std::optional<std::u16string> AliasToStore(const std::string& utf8, std::string& problem) {
  const std::u16string alias = Utf8ToUtf16(utf8);
  // Input that does not come back unchanged from a round trip through UTF-16 is taken as invalid
  // UTF-8 and is rejected.
  if (Utf16ToUtf8(alias) != utf8) {
    problem = "ALIAS ist kein gültiges UTF-8";
    return std::nullopt;
  }
  // Taken as it stands, neither trimmed nor replaced as the programs write
  // it, so that a test can lay any record the programs may meet.
  if (const auto stored = ProblemStoring(alias)) {
    // Only AliasTooLong gets its own message. Any other problem that ProblemStoring returns is
    // reported as a character above U+00FF.
    problem = std::holds_alternative<AliasTooLong>(*stored)
                  ? "ALIAS hat mehr als 20 Zeichen"
                  : "ALIAS enthält ein Zeichen außerhalb von ISO 8859-1 (über U+00FF)";
    return std::nullopt;
  }
  return alias;
}

int Add(const Tool& tool, const Args& args) {
  // With no argument, the box gets an empty record. Because "--invalid" is tested first, an alias
  // spelled exactly "--invalid" cannot be added.
  std::function<void(SimBus&)> plugIn = [](SimBus& bus) { AddBoxWithEmptyRecord(bus); };
  if (!args.empty() && args[0] == "--invalid") {
    plugIn = [](SimBus& bus) { AddBoxWithInvalidRecord(bus); };
  } else if (!args.empty()) {
    std::string problem;
    const auto alias = AliasToStore(args[0], problem);
    if (!alias) return tool.WrongUse(problem);
    plugIn = [alias](SimBus& bus) { AddBox(bus, *alias); };
  }
  std::size_t index = 0;
  const StoreStatus status = tool.store.Modify([&](SimBus& bus) {
    plugIn(bus);
    // The new box is taken to be the last one on the bus, so its index is the chip count minus
    // one.
    index = bus.chips.size() - 1;
    return true;
  });
  // The index is printed only when the store call succeeded.
  if (status.Ok()) tool.out << index << '\n';
  return tool.Finished(status);
}

int Remove(const Tool& tool, const Args& args) {
  return ChangeBox(tool, args[0], [](SimBus& bus, std::size_t index) {
    // Erasing moves every later box down by one. For example, removing index 1 of three boxes
    // makes the old box 2 the new box 1.
    bus.chips.erase(bus.chips.begin() + static_cast<std::ptrdiff_t>(index));
  });
}

int List(const Tool& tool, const Args&) {
  return tool.Finished(tool.store.Read([&](const SimBus& bus) { tool.out << FormatBusTable(bus); }));
}

int Pins(const Tool& tool, const Args& args) {
  return ShowBox(tool, args[0], [&](const SimChip& chip) {
    tool.out << chip.PinRead(3) << ' ' << chip.PinRead(4) << '\n';
  });
}

// "pinN=VALUE" or "pinN=-": the pin and what its reads are forced to.
bool ParseForcing(std::string_view text, std::size_t& pin, std::optional<std::int32_t>& value) {
  // The shortest valid text is six characters: "pin", one digit, "=" and at least one more
  // character. Because text[4] must be '=', "pin10=1" is rejected.
  if (text.size() < 6 || !text.starts_with("pin") || text[4] != '=') return false;
  const auto number = ParseUnsignedDecimal(text.substr(3, 1), kPinCount - 1);
  if (!number) return false;
  pin = static_cast<std::size_t>(*number);
  const std::string_view valueText = text.substr(5);
  // A failed signed parse also leaves the value empty, so the next line tells "-" (which lifts the
  // forcing) apart from unreadable text such as "pin3=x". "pin3=-5" forces pin 3 to -5.
  value = valueText == "-" ? std::nullopt : ParseSignedDecimal(valueText);
  return valueText == "-" || value.has_value();
}

int Set(const Tool& tool, const Args& args) {
  // Keying the forcings by pin catches duplicates. Parsing all of them first means one bad
  // argument changes no box.
  std::map<std::size_t, std::optional<std::int32_t>> forcings;
  for (std::size_t i = 1; i < args.size(); ++i) {
    std::size_t pin = 0;
    std::optional<std::int32_t> value;
    if (!ParseForcing(args[i], pin, value)) {
      return tool.WrongUse("erwartet pinN=ZAHL oder pinN=- (N 0..7, ZAHL ganz): " + args[i]);
    }
    if (!forcings.emplace(pin, value).second) return tool.WrongUse("Pin doppelt angegeben: " + args[i]);
  }
  return ChangeChip(tool, args[0], [&](SimChip& chip) {
    // Assigning an empty optional lifts that pin's forcing. Pins that are not named keep their
    // current forcing.
    for (const auto& [pin, value] : forcings) chip.forcedReads[pin] = value;
  });
}

int Input(const Tool& tool, const Args& args) {
  const auto pin = ParseUnsignedDecimal(args[1], kPinCount - 1);
  const auto level = ParseUnsignedDecimal(args[2], 1);
  if (!pin) return tool.WrongUse("PIN muss 0..7 sein: " + args[1]);
  if (!level) return tool.WrongUse("Pegel muss 0 oder 1 sein: " + args[2]);
  return ChangeChip(tool, args[0], [&](SimChip& chip) {
    // For pin 2 the mask is 0x04: level 1 ORs it into the inputs, and level 0 clears that bit,
    // leaving the other pins as they were.
    const auto bit = static_cast<std::uint8_t>(1u << *pin);
    chip.inputs = static_cast<std::uint8_t>(*level ? chip.inputs | bit : chip.inputs & ~bit);
  });
}

int Eeprom(const Tool& tool, const Args& args) {
  if (args.size() == 1) {
    return ShowBox(tool, args[0], [&](const SimChip& chip) {
      // The record's bytes are printed as decimal numbers on one line, separated by single spaces.
      for (std::size_t i = 0; i < kAliasTextLength + 2; ++i) {
        tool.out << (i == 0 ? "" : " ") << static_cast<int>(chip.eeprom[kAliasTextFirstAddress + i]);
      }
      tool.out << '\n';
    });
  }
  // The command table allows one to three arguments, so two arguments are turned away here.
  if (args.size() != 3) return tool.WrongUse("eeprom INDEX oder eeprom INDEX ADDR VALUE");
  // The address is bounded by the EEPROM size and the value by one byte, before the bus is
  // touched.
  const auto address = ParseUnsignedDecimal(args[1], kEepromSize - 1);
  const auto value = ParseUnsignedDecimal(args[2], 0xFF);
  if (!address) return tool.WrongUse("ADDR muss 0..255 sein: " + args[1]);
  if (!value) return tool.WrongUse("VALUE muss 0..255 sein: " + args[2]);
  return ChangeChip(tool, args[0], [&](SimChip& chip) {
    chip.eeprom[static_cast<std::size_t>(*address)] = static_cast<std::uint8_t>(*value);
  });
}

std::string BadFault(const std::string& text) {
  return "erwartet select, read:ADDR, write:ADDR oder configure (ADDR 0..255): " + text;
}

int Fail(const Tool& tool, const Args& args) {
  // The fault is parsed before the store is opened, so a bad fault text leaves the box unchanged.
  const auto fault = ParseFault(args[1]);
  if (!fault) return tool.WrongUse(BadFault(args[1]));
  return ChangeChip(tool, args[0], [&](SimChip& chip) { chip.faults.insert(*fault); });
}

int Heal(const Tool& tool, const Args& args) {
  // Without a fault argument, every injected fault on the box is removed.
  if (args.size() == 1) return ChangeChip(tool, args[0], [](SimChip& chip) { chip.faults.clear(); });
  const auto fault = ParseFault(args[1]);
  if (!fault) return tool.WrongUse(BadFault(args[1]));
  return ChangeChip(tool, args[0], [&](SimChip& chip) { chip.faults.erase(*fault); });
}

int Journal(const Tool& tool, const Args&) {
  std::vector<std::string> lines;
  // The journal is printed only after the whole read succeeded, so a failing store prints no
  // partial journal.
  const StoreStatus status = tool.store.ReadJournal(lines);
  if (status.Ok()) {
    for (const std::string& line : lines) tool.out << line << '\n';
  }
  return tool.Finished(status);
}

const std::map<std::string_view, Command>& Commands() {
  // The table is built once, on first use. The maximum for "set" allows the index plus one forcing
  // per pin.
  static const std::map<std::string_view, Command> commands = {
      {"reset", {0, 0, Reset}},   {"add", {0, 1, Add}},        {"remove", {1, 1, Remove}},
      {"list", {0, 0, List}},     {"pins", {1, 1, Pins}},      {"set", {2, 1 + kPinCount, Set}},
      {"input", {3, 3, Input}},   {"eeprom", {1, 3, Eeprom}},  {"fail", {2, 2, Fail}},
      {"heal", {1, 2, Heal}},     {"journal", {0, 0, Journal}},
  };
  return commands;
}

}  // namespace

int RunSimTool(const std::vector<std::string>& args, BusStore& store, const Clock& clock,
               std::ostream& out, std::ostream& err) {
  const Tool tool{store, clock, out, err};
  // Help and version are checked first, so they work with any arguments that follow.
  if (!args.empty() && (args[0] == "help" || args[0] == "--help" || args[0] == "-h")) {
    out << kUsage;
    return kToolDone;
  }
  if (!args.empty() && args[0] == "--version") {
    out << "simpleio-sim " << KELVO_TOOL_VERSION << "\nCopyright (c) 2026 The KelvoUSB-C developers. MIT licence.\n";
    return kToolDone;
  }
  if (args.empty()) {
    err << kUsage;
    return kToolWrongUse;
  }
  const auto command = Commands().find(args[0]);
  if (command == Commands().end()) {
    // A lone "-" does not count as an option and is reported as an unknown command.
    const bool isOption = args[0].size() > 1 && args[0][0] == '-';
    err << "simpleio-sim: " << (isOption ? "unbekannte Option: " : "unbekannter Befehl: ") << args[0] << '\n'
        << kUsage;
    return kToolWrongUse;
  }
  // Handlers see the INDEX or first parameter as element 0.
  const Args rest(args.begin() + 1, args.end());
  if (rest.size() < command->second.minArgs || rest.size() > command->second.maxArgs) {
    err << "simpleio-sim: falsche Zahl von Argumenten für " << args[0] << '\n' << kUsage;
    return kToolWrongUse;
  }
  return command->second.run(tool, rest);
}

}  // namespace kelvo::sim
