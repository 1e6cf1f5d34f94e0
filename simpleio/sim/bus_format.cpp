/*
 * Reads and writes the bus file's text. ParseBus hands the text to BusParser, which consumes it
 * line by line: the header, then chip blocks until "end". Every helper returns false only after
 * Fail has stored the line number and message in error_, so each && chain stops at the first
 * mismatch and Parse returns that error. FormatBus writes the same lines in the order the parser
 * reads them, always in format 3.
 */
#include "simpleio/sim/bus_format.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <set>
#include <vector>

#include "simpleio/sim/decimal_text.h"
#include "simpleio/sim/fault_text.h"

namespace kelvo::sim {
namespace {

constexpr std::string_view kMagic = "simpleio-sim bus 3";
// Only kMagic is ever written; this line and the next are accepted only when reading.
constexpr std::string_view kMagicWithoutSerials = "simpleio-sim bus 2";
constexpr std::string_view kMagicWithoutGeneration = "simpleio-sim bus 1";
constexpr std::string_view kEnd = "end";
// Stands in forced-reads for a pin that has no forced value.
constexpr std::string_view kUnforced = "-";
constexpr std::uint64_t kWordMax = 0xFFFF;
constexpr std::uint64_t kCountMax = std::numeric_limits<std::uint64_t>::max();
// Serials longer than this are rejected by IsSerial.
constexpr std::size_t kSerialMax = 64;
constexpr char kHexDigits[] = "0123456789abcdef";

using Fields = std::vector<std::string_view>;

// Damaged lines are quoted in messages; bytes a terminal would act on are
// written as \xNN and long lines are cut.
std::string Quote(std::string_view line) {
  // A 50-byte line shows its first 40 bytes followed by "...".
  constexpr std::size_t kShown = 40;
  std::string text = "\"";
  for (std::size_t i = 0; i < line.size() && i < kShown; ++i) {
    const auto byte = static_cast<unsigned char>(line[i]);
    // Anything else, such as a tab (0x09), is written as \x09.
    if (byte >= 0x20 && byte < 0x7F) {
      text += static_cast<char>(byte);
    } else {
      text += "\\x";
      text += kHexDigits[byte >> 4];
      text += kHexDigits[byte & 0xF];
    }
  }
  if (line.size() > kShown) text += "...";
  return text + "\"";
}

// A serial is one field of visible ASCII, short enough for any identity buffer.
bool IsSerial(std::string_view text) {
  if (text.empty() || text.size() > kSerialMax) return false;
  // Blanks are excluded too, so a serial never splits into two fields.
  return std::all_of(text.begin(), text.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

// Only lower-case a-f are accepted, the digits EepromText writes.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

class BusParser {
 public:
  explicit BusParser(std::string_view text) : rest_(text) {}

  std::variant<SimBus, BusParseError> Parse() {
    SimBus bus;
    if (ParseHeader(bus) && ParseChips(bus)) return bus;
    // error_ is reached only after a helper has failed through Fail, so it is always filled in.
    return error_;
  }

 private:
  bool ParseHeader(SimBus& bus) {
    std::string_view line;
    if (!NextLine(line)) return false;
    if (line == kMagic || line == kMagicWithoutSerials) {
      // Only format 3 has serial lines; formats 1 and 2 get serials from ParseSerial.
      hasSerials_ = line == kMagic;
      if (!NumberLine("generation", bus.generation)) return false;
    } else if (line != kMagicWithoutGeneration) {
      // Format 1 has no generation line and goes straight to next-id, leaving bus.generation
      // untouched.
      return Fail("keine Busdatei: erwartet \"" + std::string(kMagic) + "\"", line);
    }
    return NumberLine("next-id", bus.nextId) && NumberLine("reset-ms", bus.resetTimeMs);
  }

  bool ParseChips(SimBus& bus) {
    // These sets span all chips, so a repeated id or serial anywhere in the file is caught.
    std::set<std::uint64_t> ids;
    std::set<std::string> serials;
    for (;;) {
      Fields fields;
      std::string_view line;
      if (!NextLine(line) || !Split(line, fields)) return false;
      if (fields.size() == 1 && fields[0] == kEnd) {
        // "end" must be the last line; even an empty line after it fails, with the line number
        // moved past "end".
        if (!rest_.empty()) {
          ++lineNumber_;
          return Fail("Text nach \"end\"", rest_);
        }
        return true;
      }
      if (fields.size() != 2 || fields[0] != "chip") {
        return Fail("erwartet \"chip ID\" oder \"end\"", line);
      }
      SimChip chip;
      // The id is read first because ParseSerial needs it for files without serials.
      if (!ParseId(fields[1], line, bus.nextId, ids, chip.id) || !ParseSerial(chip, serials) ||
          !ParseChipBody(chip)) {
        return false;
      }
      bus.chips.push_back(chip);
    }
  }

  bool ParseId(std::string_view text, std::string_view line, std::uint64_t nextId,
               std::set<std::uint64_t>& ids, std::uint64_t& id) {
    const auto value = ParseUnsignedDecimal(text, kCountMax);
    if (!value) return Fail("erwartet \"chip ID\" mit einer Zahl", line);
    // With next-id 3, ids 0 to 2 are accepted and 3 is rejected, so an id later taken from next-id
    // cannot match an existing chip.
    if (*value >= nextId) return Fail("Chip-ID nicht kleiner als next-id", line);
    if (!ids.insert(*value).second) return Fail("Chip-ID doppelt", line);
    id = *value;
    return true;
  }

  // Files without serials give each box the one the bus tool would have.
  bool ParseSerial(SimChip& chip, std::set<std::string>& serials) {
    if (!hasSerials_) {
      chip.serial = SerialForChip(chip.id);
    } else {
      Fields fields;
      if (!KeywordLine("serial", 1, fields)) return false;
      if (!IsSerial(fields[1])) {
        return Fail("erwartet eine Seriennummer aus 1 bis " + std::to_string(kSerialMax) +
                        " sichtbaren ASCII-Zeichen",
                    fields[1]);
      }
      chip.serial = std::string(fields[1]);
    }
    // Generated serials are checked for duplicates as well as read ones.
    if (!serials.insert(chip.serial).second) return Fail("Seriennummer doppelt", chip.serial);
    return true;
  }

  bool ParseChipBody(SimChip& chip) {
    return ParseUsb(chip) && ParseConfig(chip.config) && ParsePins(chip) &&
           ParseForcedReads(chip) && ParseFaults(chip) && ParseEeprom(chip);
  }

  bool ParseUsb(SimChip& chip) {
    Fields fields;
    std::uint64_t vendor = 0;
    std::uint64_t product = 0;
    if (!KeywordLine("usb", 2, fields)) return false;
    if (!Field(fields[1], "vendor", kWordMax, vendor) || !Field(fields[2], "product", kWordMax, product)) {
      return false;
    }
    // Both values are at most 0xFFFF, so they fit the signed 32-bit fields.
    chip.vendorId = static_cast<std::int32_t>(vendor);
    chip.productId = static_cast<std::int32_t>(product);
    return true;
  }

  bool ParseConfig(ChipConfig& config) {
    Fields fields;
    // The template Field caps each value at the largest value of that config member's type.
    return KeywordLine("config", 5, fields) && Field(fields[1], "io-map", config.ioMap) &&
           Field(fields[2], "alt-pins", config.altPins) &&
           Field(fields[3], "default-outputs", config.defaultOutputs) &&
           Field(fields[4], "alt-options", config.altOptions) &&
           Field(fields[5], "baud-divisor", config.baudDivisor);
  }

  bool ParsePins(SimChip& chip) {
    Fields fields;
    return KeywordLine("pins", 2, fields) && Field(fields[1], "latches", chip.latches) &&
           Field(fields[2], "inputs", chip.inputs);
  }

  bool ParseForcedReads(SimChip& chip) {
    Fields fields;
    if (!KeywordLine("forced-reads", kPinCount, fields)) return false;
    for (int pin = 0; pin < kPinCount; ++pin) {
      const std::string_view text = fields[static_cast<std::size_t>(pin) + 1];
      // The fresh SimChip's entry for this pin is left as it is.
      if (text == kUnforced) continue;
      const auto value = ParseSignedDecimal(text);
      if (!value) return Fail("erwartet \"-\" oder eine ganze Zahl", text);
      chip.forcedReads[static_cast<std::size_t>(pin)] = *value;
    }
    return true;
  }

  bool ParseFaults(SimChip& chip) {
    Fields fields;
    std::string_view line;
    // Unlike KeywordLine, any number of faults is accepted, including none; Split guarantees
    // fields[0] exists.
    if (!NextLine(line) || !Split(line, fields)) return false;
    if (fields[0] != "faults") return Fail("erwartet \"faults\"", line);
    for (std::size_t i = 1; i < fields.size(); ++i) {
      const auto fault = ParseFault(fields[i]);
      if (!fault) return Fail("erwartet select, configure, read:ADRESSE oder write:ADRESSE", fields[i]);
      // chip.faults is a set, so inserting an equal fault a second time is reported.
      if (!chip.faults.insert(*fault).second) return Fail("Fehler doppelt", fields[i]);
    }
    return true;
  }

  bool ParseEeprom(SimChip& chip) {
    Fields fields;
    if (!KeywordLine("eeprom", 1, fields)) return false;
    const std::string_view hex = fields[1];
    // Two hex digits per EEPROM byte, high digit first.
    if (hex.size() != 2 * kEepromSize) return Fail("erwartet 512 Hexziffern", hex);
    for (std::size_t i = 0; i < chip.eeprom.size(); ++i) {
      const int high = HexValue(hex[2 * i]);
      const int low = HexValue(hex[2 * i + 1]);
      // The quoted text starts at the bad pair, so the message shows where the damage begins.
      if (high < 0 || low < 0) return Fail("erwartet Hexziffern 0-9 a-f", hex.substr(2 * i));
      // For example, "3f" gives 3 * 16 + 15 = 63.
      chip.eeprom[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return true;
  }

  // A line "keyword NUMBER".
  bool NumberLine(std::string_view keyword, std::uint64_t& value) {
    Fields fields;
    if (!KeywordLine(keyword, 1, fields)) return false;
    const auto number = ParseUnsignedDecimal(fields[1], kCountMax);
    if (!number) return Fail("erwartet eine Zahl", fields[1]);
    value = *number;
    return true;
  }

  // A line of `keyword` and exactly `count` more fields.
  bool KeywordLine(std::string_view keyword, std::size_t count, Fields& fields) {
    std::string_view line;
    if (!NextLine(line) || !Split(line, fields)) return false;
    // fields[0] always exists because Split never succeeds with an empty field list.
    if (fields[0] != keyword || fields.size() != count + 1) {
      return Fail("erwartet \"" + std::string(keyword) + "\" mit " + std::to_string(count) +
                      (count == 1 ? " Wert" : " Werten"),
                  line);
    }
    return true;
  }

  // A field "key=NUMBER" with NUMBER no larger than `max`.
  bool Field(std::string_view text, std::string_view key, std::uint64_t max, std::uint64_t& value) {
    const std::string expected = std::string(key) + "=";
    // Text that does not start with "key=" fails without any number being parsed.
    const auto number = text.starts_with(expected)
                            ? ParseUnsignedDecimal(text.substr(expected.size()), max)
                            : std::nullopt;
    if (!number) {
      return Fail("erwartet \"" + expected + "ZAHL\" mit ZAHL bis " + std::to_string(max), text);
    }
    value = *number;
    return true;
  }

  template <typename Unsigned>
  bool Field(std::string_view text, std::string_view key, Unsigned& value) {
    std::uint64_t wide = 0;
    if (!Field(text, key, std::numeric_limits<Unsigned>::max(), wide)) return false;
    // Field has capped wide at this type's maximum.
    value = static_cast<Unsigned>(wide);
    return true;
  }

  bool NextLine(std::string_view& line) {
    // The count rises before the check, so "file ends too early" names the line that was expected.
    ++lineNumber_;
    if (rest_.empty()) return Fail("Datei endet zu früh", {});
    const std::size_t end = rest_.find('\n');
    // Every line, "end" included, must end in '\n'.
    if (end == std::string_view::npos) return Fail("letzte Zeile ohne Zeilenende", rest_);
    line = rest_.substr(0, end);
    rest_.remove_prefix(end + 1);
    return true;
  }

  bool Split(std::string_view line, Fields& fields) {
    fields.clear();
    std::size_t start = 0;
    for (;;) {
      const std::size_t blank = line.find(' ', start);
      // When blank is npos, npos - start takes the rest of the line.
      const std::string_view field = line.substr(start, blank - start);
      // Leading, trailing or doubled blanks, or an empty line, produce an empty field; "a  b"
      // fails at the second blank.
      if (field.empty()) return Fail("leeres Feld oder überzähliges Leerzeichen", line);
      fields.push_back(field);
      if (blank == std::string_view::npos) return true;
      start = blank + 1;
    }
  }

  bool Fail(std::string message, std::string_view found) {
    // An early end of file passes no text, so nothing is quoted.
    if (!found.empty()) message += ", gefunden " + Quote(found);
    error_ = BusParseError{lineNumber_, std::move(message)};
    return false;
  }

  std::string_view rest_;
  bool hasSerials_ = false;
  std::size_t lineNumber_ = 0;
  BusParseError error_;
};

std::string ForcedReadsText(const SimChip& chip) {
  std::string text = "forced-reads";
  for (const auto& forced : chip.forcedReads) {
    text += ' ';
    // Prints one value per entry of forcedReads, the same count ParseForcedReads expects.
    text += forced ? std::to_string(*forced) : std::string(kUnforced);
  }
  return text;
}

std::string FaultsText(const SimChip& chip) {
  std::string text = "faults";
  for (const Fault& fault : chip.faults) text += ' ' + FaultText(fault);
  return text;
}

std::string EepromText(const SimChip& chip) {
  std::string text = "eeprom ";
  for (std::uint8_t byte : chip.eeprom) {
    // High nibble first, matching ParseEeprom: byte 63 becomes "3f".
    text += kHexDigits[byte >> 4];
    text += kHexDigits[byte & 0xF];
  }
  return text;
}

std::string ChipText(const SimChip& chip) {
  const ChipConfig& c = chip.config;
  std::string text = "chip " + std::to_string(chip.id) + '\n';
  // A serial line is always written, so the chip block matches format 3.
  text += "serial " + chip.serial + '\n';
  text += "usb vendor=" + std::to_string(chip.vendorId) + " product=" + std::to_string(chip.productId) + '\n';
  text += "config io-map=" + std::to_string(c.ioMap) + " alt-pins=" + std::to_string(c.altPins) +
          " default-outputs=" + std::to_string(c.defaultOutputs) + " alt-options=" +
          std::to_string(c.altOptions) + " baud-divisor=" + std::to_string(c.baudDivisor) + '\n';
  text += "pins latches=" + std::to_string(chip.latches) + " inputs=" + std::to_string(chip.inputs) + '\n';
  text += ForcedReadsText(chip) + '\n';
  text += FaultsText(chip) + '\n';
  text += EepromText(chip) + '\n';
  return text;
}

}  // namespace

std::variant<SimBus, BusParseError> ParseBus(std::string_view text) {
  return BusParser(text).Parse();
}

std::string FormatBus(const SimBus& bus) {
  std::string text = std::string(kMagic) + '\n';
  // The generation comes right after the magic line, keeping it within the first kBusHeadBytes
  // bytes.
  text += "generation " + std::to_string(bus.generation) + '\n';
  text += "next-id " + std::to_string(bus.nextId) + '\n';
  text += "reset-ms " + std::to_string(bus.resetTimeMs) + '\n';
  for (const SimChip& chip : bus.chips) text += ChipText(chip);
  // The closing line ends in '\n' because NextLine rejects a last line without one.
  return text + std::string(kEnd) + '\n';
}

std::string Describe(const BusParseError& error) {
  // Prints "Zeile " followed by the 1-based line number, then the message.
  return "Zeile " + std::to_string(error.line) + ": " + error.message;
}

}  // namespace kelvo::sim
