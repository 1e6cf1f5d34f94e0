#include "simpleio/sim/bus_table.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "device/alias_record.h"
#include "simpleio/sim/fault_text.h"
#include "simpleio/sim/sim_library.h"
#include "text/utf.h"

namespace kelvo::sim {
namespace {

constexpr std::int32_t kBaudClock = 12000000;

// The look at a box for the table takes no time: nothing in it waits.
class StoppedClock final : public Clock {
 public:
  std::uint64_t NowMs() const override { return 0; }
  void Sleep(std::uint32_t) override {}
};

// The alias the program's scan would show for `chip`: read through the
// simulated library itself, so read faults have their effect. A select
// fault is lifted for the look, since the table shows it on its own.
std::u16string AliasAsShown(const SimChip& chip) {
  MemoryBusStore store;
  store.bus.chips.push_back(chip);
  store.bus.chips.back().faults.erase(Fault{Fault::Kind::kSelect});
  StoppedClock clock;
  SimLibrary library(store, clock);
  library.InitMCP2200(chip.vendorId, chip.productId);
  library.SelectDevice(0);
  const AliasReadResult record = ReadAliasRecord(library);
  return record.valid ? record.alias : std::u16string(kInvalidAliasText);
}

// Control characters would garble the table; they are shown as \xNN.
std::string Printable(std::u16string_view text) {
  std::u16string shown;
  for (char16_t unit : text) {
    if (unit < 0x20 || (unit >= 0x7F && unit < 0xA0)) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(unit));
      for (const char* c = escape; *c != '\0'; ++c) shown += static_cast<char16_t>(*c);
    } else {
      shown += unit;
    }
  }
  return Utf16ToUtf8(shown);
}

std::string PinText(const SimChip& chip, int pin) {
  return std::to_string(chip.PinRead(pin)) + (chip.forcedReads[static_cast<std::size_t>(pin)] ? "*" : "");
}

std::string Hex(unsigned value, int digits) {
  char text[8];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

std::string Bits(std::uint8_t value) {
  std::string text;
  for (int bit = 7; bit >= 0; --bit) text += ((value >> bit) & 1) ? '1' : '0';
  return text + "b";
}

std::string ConfigText(const SimChip& chip) {
  const ChipConfig& c = chip.config;
  std::string text = "IOMap " + Bits(c.ioMap) + ", AltPins 0x" + Hex(c.altPins, 2) + ", Vorgabe 0x" +
                     Hex(c.defaultOutputs, 2) + ", Optionen 0x" + Hex(c.altOptions, 2) + ", " +
                     std::to_string(kBaudClock / (c.baudDivisor + 1)) + " Baud";
  if (chip.vendorId != kKelvoVendorId || chip.productId != kKelvoProductId) {
    text += ", USB " + Hex(static_cast<unsigned>(chip.vendorId), 4) + ":" +
            Hex(static_cast<unsigned>(chip.productId), 4);
  }
  return text;
}

std::string FaultsText(const SimChip& chip) {
  std::string text;
  // Appended piece by piece: GCC 12 at -O3 mistakes " " + std::string for an
  // overlapping copy (-Wrestrict), which breaks the release build.
  for (const Fault& fault : chip.faults) {
    if (!text.empty()) text += ' ';
    text += FaultText(fault);
  }
  return text.empty() ? "-" : text;
}

std::size_t Width(const std::string& utf8) {
  std::size_t width = 0;
  for (char c : utf8) width += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return width;
}

std::string Padded(const std::string& utf8, std::size_t width) {
  const std::size_t shown = Width(utf8);
  return utf8 + std::string(shown < width ? width - shown : 0, ' ') + "  ";
}

}  // namespace

std::string FormatBusTable(const SimBus& bus) {
  std::vector<std::vector<std::string>> rows = {{"Index", "Seriennummer", "Alias", "P3", "P4", "Fehler", "Konfiguration"}};
  for (std::size_t i = 0; i < bus.chips.size(); ++i) {
    const SimChip& chip = bus.chips[i];
    rows.push_back({std::to_string(i), chip.serial, Printable(AliasAsShown(chip)), PinText(chip, 3),
                    PinText(chip, 4), FaultsText(chip), ConfigText(chip)});
  }
  std::vector<std::size_t> widths(rows.front().size(), 0);
  for (const auto& row : rows) {
    for (std::size_t column = 0; column < row.size(); ++column) {
      widths[column] = std::max(widths[column], Width(row[column]));
    }
  }
  std::string table;
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t column = 0; column + 1 < row.size(); ++column) line += Padded(row[column], widths[column]);
    table += line + row.back() + '\n';
  }
  const bool anyForced = std::any_of(bus.chips.begin(), bus.chips.end(), [](const SimChip& chip) {
    return chip.forcedReads[3] || chip.forcedReads[4];
  });
  if (anyForced) table += "* erzwungener Wert (simpleio-sim set)\n";
  return table;
}

}  // namespace kelvo::sim
