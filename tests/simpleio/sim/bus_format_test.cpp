// The bus file's text: round trips and every kind of damage.
#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "simpleio/sim/bus_format.h"

namespace kelvo::sim {
namespace {

// A bus that uses every field, with values at the ends of their ranges.
SimBus VariedBus() {
  SimBus bus;
  bus.resetTimeMs = 1734300000123;
  SimChip& first = AddBox(bus, u"Büro-KL3");
  first.latches = 0x18;
  first.inputs = 0xE7;
  first.forcedReads[3] = 2;
  first.forcedReads[4] = std::numeric_limits<std::int32_t>::min();
  first.forcedReads[7] = std::numeric_limits<std::int32_t>::max();
  first.faults = {Fault{Fault::Kind::kSelect}, Fault{Fault::Kind::kConfigure},
                  Fault{Fault::Kind::kRead, 0}, Fault{Fault::Kind::kWrite, 255}};
  for (std::size_t i = 0; i < first.eeprom.size(); ++i) first.eeprom[i] = static_cast<std::uint8_t>(255 - i);
  AddBoxWithEmptyRecord(bus);
  SimChip& odd = AddBoxWithInvalidRecord(bus);
  odd.serial = std::string(64, '~');
  odd.vendorId = 0xFFFF;
  odd.productId = 0;
  odd.config = ChipConfig{0, 0xFF, 0xFF, 0, 0xFFFF};
  bus.chips.erase(bus.chips.begin() + 1);  // ids need not be contiguous
  bus.nextId = std::numeric_limits<std::uint64_t>::max();
  return bus;
}

SimBus Parsed(std::string_view text) {
  auto result = ParseBus(text);
  if (const auto* error = std::get_if<BusParseError>(&result)) {
    ADD_FAILURE() << Describe(*error);
    return {};
  }
  return std::get<SimBus>(result);
}

TEST(BusFormat, RoundTripKeepsEveryField) {
  const SimBus bus = VariedBus();
  const std::string text = FormatBus(bus);
  EXPECT_EQ(Parsed(text), bus);
  EXPECT_EQ(FormatBus(Parsed(text)), text);
}

TEST(BusFormat, EmptyBusRoundTrips) {
  SimBus bus;
  bus.nextId = 17;
  bus.generation = 4;
  EXPECT_EQ(FormatBus(bus), "simpleio-sim bus 3\ngeneration 4\nnext-id 17\nreset-ms 0\nend\n");
  EXPECT_EQ(Parsed(FormatBus(bus)), bus);
}

// `text` (format 3) as a file written before serials existed: without the
// serial lines, and with `head` for its first two lines.
std::string WithoutSerials(std::string text, const std::string& head) {
  for (std::size_t at; (at = text.find("\nserial ")) != std::string::npos;) {
    text.erase(at + 1, text.find('\n', at + 1) - at);
  }
  const std::size_t secondLineEnd = text.find('\n', text.find('\n') + 1);
  return head + text.substr(secondLineEnd + 1);
}

// Boxes of a file without serials get the serial the bus tool would have
// given them, so that the same file reads with the same serials every time.
SimBus WithSerialsFromIds(SimBus bus) {
  for (SimChip& chip : bus.chips) chip.serial = SerialForChip(chip.id);
  return bus;
}

// Files written before serials (format 2) or the generation (format 1)
// existed still read: serials from the ids, generation 0 without one.
TEST(BusFormat, OlderFormatsReadWithSerialsFromTheIds) {
  SimBus bus = VariedBus();
  bus.generation = 9;
  const std::string text = FormatBus(bus);
  ASSERT_EQ(text.rfind("simpleio-sim bus 3\ngeneration 9\n", 0), 0u);

  const SimBus formatTwo = Parsed(WithoutSerials(text, "simpleio-sim bus 2\ngeneration 9\n"));
  EXPECT_EQ(formatTwo, WithSerialsFromIds(bus));
  EXPECT_EQ(formatTwo.chips.back().serial, "SIM-000003");
  EXPECT_EQ(Parsed(FormatBus(formatTwo)), formatTwo) << "written back in format 3";

  SimBus formatOne = Parsed(WithoutSerials(text, "simpleio-sim bus 1\n"));
  bus.generation = 0;
  EXPECT_EQ(formatOne, WithSerialsFromIds(bus));
}

// Readers tell a changed file from its first kBusHeadBytes bytes.
TEST(BusFormat, TheLargestGenerationStandsInTheHead) {
  SimBus bus = VariedBus();
  bus.generation = std::numeric_limits<std::uint64_t>::max();
  const std::string text = FormatBus(bus);
  const std::string line = "\ngeneration " + std::to_string(bus.generation) + "\n";
  const std::size_t at = text.find(line);
  ASSERT_NE(at, std::string::npos);
  EXPECT_LE(at + line.size(), kBusHeadBytes);
  EXPECT_EQ(Parsed(text).generation, bus.generation);
}

TEST(BusFormat, EveryTruncationIsAnError) {
  const std::string text = FormatBus(VariedBus());
  for (std::size_t length = 0; length < text.size(); ++length) {
    const auto result = ParseBus(std::string_view(text).substr(0, length));
    ASSERT_TRUE(std::holds_alternative<BusParseError>(result)) << "cut after " << length << " bytes";
  }
}

struct Damage {
  const char* name;
  std::string from;  // replaced once in a valid text
  std::string to;
  std::size_t line;  // where the error must be reported
};

class BusFormatDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(BusFormatDamage, IsReportedOnItsLine) {
  SimBus bus;
  bus.resetTimeMs = 99;
  SimChip& chip = AddBox(bus, u"A");
  chip.faults.insert(Fault{Fault::Kind::kRead, 7});
  bus.nextId = 5;
  std::string text = FormatBus(bus);
  const Damage& damage = GetParam();
  const std::size_t at = text.find(damage.from);
  ASSERT_NE(at, std::string::npos) << damage.from;
  text.replace(at, damage.from.size(), damage.to);
  const auto result = ParseBus(text);
  ASSERT_TRUE(std::holds_alternative<BusParseError>(result));
  const BusParseError& error = std::get<BusParseError>(result);
  EXPECT_EQ(error.line, damage.line) << Describe(error);
  EXPECT_FALSE(error.message.empty());
}

// Lines: 1 magic, 2 generation, 3 next-id, 4 reset-ms, 5 chip, 6 serial,
// 7 usb, 8 config, 9 pins, 10 forced-reads, 11 faults, 12 eeprom, 13 end.
INSTANTIATE_TEST_SUITE_P(
    Cases, BusFormatDamage,
    ::testing::Values(
        Damage{"WrongMagic", "simpleio-sim bus 3", "simpleio-sim bus 4", 1},
        Damage{"Garbage", "simpleio-sim bus 3\ngeneration", "\x01\xff\n\x7fgarbage", 1},
        Damage{"GenerationMissing", "generation 0\n", "", 2},
        Damage{"GenerationNotANumber", "generation 0", "generation x", 2},
        Damage{"GenerationInFormatOne", "simpleio-sim bus 3", "simpleio-sim bus 1", 2},
        Damage{"NextIdMissingValue", "next-id 5", "next-id", 3},
        Damage{"NextIdTooLarge", "next-id 5", "next-id 18446744073709551616", 3},
        Damage{"LeadingZero", "next-id 5", "next-id 05", 3},
        Damage{"ResetTimeNegative", "reset-ms 99", "reset-ms -99", 4},
        Damage{"IdNotBelowNextId", "chip 1", "chip 5", 5},
        Damage{"UnknownLine", "chip 1", "box 1", 5},
        Damage{"SerialMissing", "serial SIM-000001\n", "", 6},
        Damage{"SerialEmpty", "serial SIM-000001", "serial", 6},
        Damage{"SerialWithBlank", "serial SIM-000001", "serial SIM 000001", 6},
        Damage{"SerialWithControlByte", "serial SIM-000001", "serial SIM-\x1b[2J", 6},
        Damage{"SerialNotAscii", "serial SIM-000001", "serial SIM-\xc3\xbc", 6},
        Damage{"SerialTooLong", "serial SIM-000001", "serial " + std::string(65, 'S'), 6},
        Damage{"SerialLineInFormatTwo", "simpleio-sim bus 3", "simpleio-sim bus 2", 6},
        Damage{"VendorAbove16Bits", "vendor=1240", "vendor=65536", 7},
        Damage{"FieldsSwapped", "vendor=1240 product=223", "product=223 vendor=1240", 7},
        Damage{"IoMapAbove255", "io-map=231", "io-map=256", 8},
        Damage{"BaudDivisorAbove16Bits", "baud-divisor=624", "baud-divisor=65536", 8},
        Damage{"DoubleBlank", "alt-pins=64 default", "alt-pins=64  default", 8},
        Damage{"TrailingBlank", "inputs=0\n", "inputs=0 \n", 9},
        Damage{"LatchesNegative", "latches=0", "latches=-1", 9},
        Damage{"CarriageReturn", "inputs=0\n", "inputs=0\r\n", 9},
        Damage{"ForcedAbove32Bits", "forced-reads - - -", "forced-reads - - 2147483648", 10},
        Damage{"ForcedMinusZero", "forced-reads - - -", "forced-reads - - -0", 10},
        Damage{"SevenForcedReads", "forced-reads - ", "forced-reads ", 10},
        Damage{"FaultAddressAbove255", "read:7", "read:256", 11},
        Damage{"UnknownFault", "read:7", "explode", 11},
        Damage{"FaultTwice", "read:7", "read:7 read:7", 11},
        Damage{"EepromShort", "eeprom 00", "eeprom ", 12},
        Damage{"EepromUpperCaseHex", "eeprom 00", "eeprom 0A", 12},
        Damage{"NoEnd", "end\n", "", 13},
        Damage{"TextAfterEnd", "end\n", "end\nchip 2\n", 14},
        Damage{"NoFinalLineEnd", "end\n", "end", 13},
        Damage{"EmptyLine", "end\n", "\nend\n", 13}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(BusFormat, DuplicateIdsAreAnError) {
  SimBus bus;
  AddBox(bus, u"a");
  AddBox(bus, u"b");
  bus.chips[1].id = bus.chips[0].id;
  const auto result = ParseBus(FormatBus(bus));
  ASSERT_TRUE(std::holds_alternative<BusParseError>(result));
  EXPECT_EQ(std::get<BusParseError>(result).line, 13u);
}

// A serial names one box: two boxes with one serial (a file edited by hand,
// or one without serials whose ids would give a serial already stored) are
// refused on the second box's serial line.
TEST(BusFormat, DuplicateSerialsAreAnError) {
  SimBus bus;
  AddBox(bus, u"a");
  AddBox(bus, u"b");
  bus.chips[1].serial = bus.chips[0].serial;
  const auto result = ParseBus(FormatBus(bus));
  ASSERT_TRUE(std::holds_alternative<BusParseError>(result));
  EXPECT_EQ(std::get<BusParseError>(result).line, 14u);
  EXPECT_NE(std::get<BusParseError>(result).message.find("Seriennummer doppelt"), std::string::npos);
}

TEST(BusFormat, EmptyTextIsAnError) {
  const auto result = ParseBus("");
  ASSERT_TRUE(std::holds_alternative<BusParseError>(result));
  EXPECT_EQ(std::get<BusParseError>(result).line, 1u);
}

// Random damage of every kind must give a bus or an error, never a crash
// (the sanitizer build catches reads out of bounds); what parses must
// also format and parse back to itself.
TEST(BusFormat, RandomDamageNeverCrashes) {
  const std::string valid = FormatBus(VariedBus());
  std::mt19937 random(20261215);
  std::size_t parsed = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string text = valid;
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits && !text.empty(); ++e) {
      const std::size_t at = random() % text.size();
      switch (random() % 4) {
        case 0: text[at] = static_cast<char>(random() % 256); break;
        case 1: text.erase(at, 1 + random() % 8); break;
        case 2: text.insert(at, 1, "0123456789 -=:\n"[random() % 15]); break;
        default: text.resize(at); break;
      }
    }
    const auto result = ParseBus(text);
    if (const auto* bus = std::get_if<SimBus>(&result)) {
      ++parsed;
      EXPECT_EQ(Parsed(FormatBus(*bus)), *bus);
    } else {
      EXPECT_GE(std::get<BusParseError>(result).line, 1u);
    }
  }
  EXPECT_LT(parsed, 3000u);
}

}  // namespace
}  // namespace kelvo::sim
