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
  EXPECT_EQ(FormatBus(bus), "simpleio-sim bus 2\ngeneration 4\nnext-id 17\nreset-ms 0\nend\n");
  EXPECT_EQ(Parsed(FormatBus(bus)), bus);
}

// Files written before the generation existed still read, as generation 0.
TEST(BusFormat, FormatOneReadsAsGenerationZero) {
  SimBus bus = VariedBus();
  bus.generation = 9;
  std::string text = FormatBus(bus);
  const std::string formatTwoHead = "simpleio-sim bus 2\ngeneration 9\n";
  ASSERT_EQ(text.rfind(formatTwoHead, 0), 0u);
  text.replace(0, formatTwoHead.size(), "simpleio-sim bus 1\n");
  bus.generation = 0;
  EXPECT_EQ(Parsed(text), bus);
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

// Lines: 1 magic, 2 generation, 3 next-id, 4 reset-ms, 5 chip, 6 usb,
// 7 config, 8 pins, 9 forced-reads, 10 faults, 11 eeprom, 12 end.
INSTANTIATE_TEST_SUITE_P(
    Cases, BusFormatDamage,
    ::testing::Values(
        Damage{"WrongMagic", "simpleio-sim bus 2", "simpleio-sim bus 3", 1},
        Damage{"Garbage", "simpleio-sim bus 2\ngeneration", "\x01\xff\n\x7fgarbage", 1},
        Damage{"GenerationMissing", "generation 0\n", "", 2},
        Damage{"GenerationNotANumber", "generation 0", "generation x", 2},
        Damage{"GenerationInFormatOne", "simpleio-sim bus 2", "simpleio-sim bus 1", 2},
        Damage{"NextIdMissingValue", "next-id 5", "next-id", 3},
        Damage{"NextIdTooLarge", "next-id 5", "next-id 18446744073709551616", 3},
        Damage{"LeadingZero", "next-id 5", "next-id 05", 3},
        Damage{"ResetTimeNegative", "reset-ms 99", "reset-ms -99", 4},
        Damage{"IdNotBelowNextId", "chip 1", "chip 5", 5},
        Damage{"UnknownLine", "chip 1", "box 1", 5},
        Damage{"VendorAbove16Bits", "vendor=1240", "vendor=65536", 6},
        Damage{"FieldsSwapped", "vendor=1240 product=223", "product=223 vendor=1240", 6},
        Damage{"IoMapAbove255", "io-map=231", "io-map=256", 7},
        Damage{"BaudDivisorAbove16Bits", "baud-divisor=624", "baud-divisor=65536", 7},
        Damage{"DoubleBlank", "alt-pins=64 default", "alt-pins=64  default", 7},
        Damage{"TrailingBlank", "inputs=0\n", "inputs=0 \n", 8},
        Damage{"LatchesNegative", "latches=0", "latches=-1", 8},
        Damage{"CarriageReturn", "inputs=0\n", "inputs=0\r\n", 8},
        Damage{"ForcedAbove32Bits", "forced-reads - - -", "forced-reads - - 2147483648", 9},
        Damage{"ForcedMinusZero", "forced-reads - - -", "forced-reads - - -0", 9},
        Damage{"SevenForcedReads", "forced-reads - ", "forced-reads ", 9},
        Damage{"FaultAddressAbove255", "read:7", "read:256", 10},
        Damage{"UnknownFault", "read:7", "explode", 10},
        Damage{"FaultTwice", "read:7", "read:7 read:7", 10},
        Damage{"EepromShort", "eeprom 00", "eeprom ", 11},
        Damage{"EepromUpperCaseHex", "eeprom 00", "eeprom 0A", 11},
        Damage{"NoEnd", "end\n", "", 12},
        Damage{"TextAfterEnd", "end\n", "end\nchip 2\n", 13},
        Damage{"NoFinalLineEnd", "end\n", "end", 12},
        Damage{"EmptyLine", "end\n", "\nend\n", 12}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(BusFormat, DuplicateIdsAreAnError) {
  SimBus bus;
  AddBox(bus, u"a");
  AddBox(bus, u"b");
  bus.chips[1].id = bus.chips[0].id;
  const auto result = ParseBus(FormatBus(bus));
  ASSERT_TRUE(std::holds_alternative<BusParseError>(result));
  EXPECT_EQ(std::get<BusParseError>(result).line, 12u);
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
