/*
 * Checks the MCP2200 HID reports built and read by the protocol code against fixed 16-byte
 * layouts, with the command in byte 0. Each request encoder must produce an exact report. The
 * EEPROM-read and read-all decoders must pick each field from its byte and refuse replies to other
 * requests. Baud rates must map to divisors within range. Library-style configuration arguments
 * must map to chip settings that keep the bits they do not name and agree with the simulator. A
 * sweep of all byte values shows no encoder emits a command outside the five known ones.
 */
#include "simpleio/hid/mcp2200_protocol.h"

#include <gtest/gtest.h>

#include <set>

#include "simpleio/sim/sim_chip.h"

namespace kelvo::hid {
namespace {

// `built` is what the encoder returned. `expected` is the literal report it must equal byte for
// byte.
struct RequestCase {
  const char* name;
  Report built;
  Report expected;
};

void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }

class Requests : public ::testing::TestWithParam<RequestCase> {};

TEST_P(Requests, AreTheChipsBytes) { EXPECT_EQ(GetParam().built, GetParam().expected); }

// CONFIGURE with the boxes' configuration: IOMap 11100111b, USBCFG on GP1,
// invert on, 19200 baud, default outputs all low.
const ChipSettings kBoxSettings{0xE7, 0x40, 0x00, 0x02, 624};

// Layouts shown: set/clear puts the set mask in byte 11 and the clear mask in byte 12. The EEPROM
// address goes in byte 1 (230 is 0xE6), and a written value in byte 2. Configure puts its four
// setting bytes in bytes 4 to 7 and the divisor high byte first in bytes 8 and 9, so 624 gives
// 0x02, 0x70.
INSTANTIATE_TEST_SUITE_P(
    Mcp2200, Requests,
    ::testing::Values(
        RequestCase{"SetPin3", EncodeSetClearOutputs(0x08, 0x00),
                    {0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x08, 0x00, 0, 0, 0}},
        RequestCase{"ClearPins3And4", EncodeSetClearOutputs(0x00, 0x18),
                    {0x08, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x18, 0, 0, 0}},
        RequestCase{"ReadEeprom230", EncodeReadEeprom(230),
                    {0x20, 0xE6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        RequestCase{"WriteEepromValueInByte2", EncodeWriteEeprom(250, 0xAA),
                    {0x40, 0xFA, 0xAA, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        RequestCase{"ReadAll", EncodeReadAll(), {0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        RequestCase{"ConfigureBoxes", EncodeConfigure(kBoxSettings),
                    {0x10, 0, 0, 0, 0xE7, 0x40, 0x00, 0x02, 0x02, 0x70, 0, 0, 0, 0, 0, 0}},
        RequestCase{"ConfigureEveryField", EncodeConfigure({0x12, 0x34, 0x56, 0x78, 0x9ABC}),
                    {0x10, 0, 0, 0, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0, 0, 0, 0, 0, 0}}),
    [](const auto& test) { return std::string(test.param.name); });

// Byte 2 (0x11) is ignored: only byte 3 carries the value read.
TEST(ReadEepromReply, TakesTheValueFromByte3NotByte2) {
  const Report reply{0x20, 0xE6, 0x11, 0x42, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(DecodeReadEeprom(reply, 0xE6), 0x42);
}

// A reply is used only if both its command and its address match the request.
TEST(ReadEepromReply, IsRefusedForAnotherAddressOrCommand) {
  const Report otherAddress{0x20, 0xE7, 0, 0x42, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const Report otherCommand{0x80, 0xE6, 0, 0x42, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(DecodeReadEeprom(otherAddress, 0xE6), std::nullopt);
  EXPECT_EQ(DecodeReadEeprom(otherCommand, 0xE6), std::nullopt);
}

// Read-all fields: EEPROM address in byte 1, its value in byte 3, settings in bytes 4 to 7,
// divisor high byte first in bytes 8 and 9 (0x04E1 is 1249), and pin levels in byte 10.
TEST(ReadAllReply, CarriesEveryFieldAtItsByte) {
  const Report reply{0x80, 0xE6, 0, 0x42, 0xE7, 0x4C, 0x01, 0x22, 0x04, 0xE1, 0x19, 0, 0, 0, 0, 0};
  const std::optional<ChipStatus> status = DecodeReadAll(reply);
  ASSERT_TRUE(status);
  EXPECT_EQ(status->eepromAddress, 0xE6);
  EXPECT_EQ(status->eepromValue, 0x42);
  EXPECT_EQ(status->settings, (ChipSettings{0xE7, 0x4C, 0x01, 0x22, 0x04E1}));
  EXPECT_EQ(status->pinLevels, 0x19);
}

TEST(ReadAllReply, IsRefusedForAnotherCommand) {
  EXPECT_EQ(DecodeReadAll(EncodeReadEeprom(1)), std::nullopt);
}

// Matching compares the command and, for EEPROM reads, the address too, so a reply for address 8
// does not answer a request for 7.
TEST(Replies, MatchOnlyTheirRequest) {
  EXPECT_TRUE(IsReplyTo(EncodeReadAll(), EncodeReadAll()));
  EXPECT_TRUE(IsReplyTo(EncodeReadEeprom(7), EncodeReadEeprom(7)));
  EXPECT_FALSE(IsReplyTo(EncodeReadEeprom(7), EncodeReadEeprom(8)));
  EXPECT_FALSE(IsReplyTo(EncodeReadAll(), EncodeReadEeprom(0)));
}

// An empty `divisor` means the rate must be refused.
struct BaudCase {
  std::int32_t baud;
  std::optional<std::uint16_t> divisor;
};

void PrintTo(const BaudCase& c, std::ostream* os) { *os << c.baud; }

class Baud : public ::testing::TestWithParam<BaudCase> {};

TEST_P(Baud, Divisor) { EXPECT_EQ(BaudDivisor(GetParam().baud), GetParam().divisor); }

// The divisor is 12000000 / baud - 1, truncated. So 19200 gives 624 (0x0270) and 115200 gives 104
// - 1 = 103. At 184 the result is 65216, but 183 would need 65572, which does not fit 16 bits. At
// 12000001 the result would be -1, and zero or negative rates are refused too.
INSTANTIATE_TEST_SUITE_P(
    Rates, Baud,
    ::testing::Values(BaudCase{19200, 0x0270}, BaudCase{9600, 1249}, BaudCase{115200, 103},
                      BaudCase{12000000, 0}, BaudCase{184, 65216}, BaudCase{183, std::nullopt},
                      BaudCase{12000001, std::nullopt}, BaudCase{0, std::nullopt},
                      BaudCase{-19200, std::nullopt}));

// From the current settings only the default outputs 0x18 survive. The I/O map and divisor come
// from the arguments, and uload plus invert give altPins 0x40 and altOptions 0x02.
TEST(Configuration, OfTheBoxesKeepsTheDefaultOutputsAndAgreesWithTheSimulator) {
  const ChipSettings current{0xFF, 0x00, 0x18, 0x00, 1249};
  const auto settings =
      SettingsFromLibraryArguments(0xE7, 19200, 0, 0, false, true, false, true, current);
  ASSERT_TRUE(settings);
  EXPECT_EQ(*settings, (ChipSettings{0xE7, 0x40, 0x18, 0x02, 0x0270}));

  const sim::ChipConfig simulated =
      sim::ConfigFromLibraryArguments(0xE7, 19200, 0, 0, false, true, false, true, 0x18);
  EXPECT_EQ(settings->ioMap, simulated.ioMap);
  EXPECT_EQ(settings->altPins, simulated.altPins);
  EXPECT_EQ(settings->defaultOutputs, simulated.defaultOutputs);
  EXPECT_EQ(settings->altOptions, simulated.altOptions);
  EXPECT_EQ(settings->baudDivisor, simulated.baudDivisor);
}

// `altPins` and `altOptions` are the bits each case expects the arguments to add.
struct ArgumentCase {
  std::int32_t rxLed, txLed;
  bool flow, uload, sspnd, invert;
  std::uint8_t altPins, altOptions;
};

void PrintTo(const ArgumentCase& c, std::ostream* os) {
  *os << "rx " << c.rxLed << " tx " << c.txLed << " flow " << c.flow << " uload " << c.uload
      << " sspnd " << c.sspnd << " invert " << c.invert;
}

class ConfigurationBits : public ::testing::TestWithParam<ArgumentCase> {};

// Bits the arguments do not speak of (altPins 0x33, altOptions 0x3C: the
// blink speed and undocumented ones) stay as the chip had them.
TEST_P(ConfigurationBits, FollowTheArgumentsAndKeepTheRest) {
  const ArgumentCase& c = GetParam();
  // 0x33 and 0x3C share no bit with the argument bits (at most 0xCC and 0xC3), so a plain OR shows
  // both that kept bits survive and that set bits appear.
  const ChipSettings current{0x00, 0x33, 0x00, 0x3C, 0};
  const auto settings = SettingsFromLibraryArguments(0xE7, 19200, c.rxLed, c.txLed, c.flow,
                                                     c.uload, c.sspnd, c.invert, current);
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->altPins, 0x33 | c.altPins);
  EXPECT_EQ(settings->altOptions, 0x3C | c.altOptions);
}

// Each LED mode of 1 or 2 sets the LED's pin bit (rx 0x08, tx 0x04), and mode 2 also sets an
// option bit (rx 0x80, tx 0x40). Flow sets option 0x01, invert sets 0x02, uload sets pin 0x40, and
// sspnd sets pin 0x80.
INSTANTIATE_TEST_SUITE_P(
    Arguments, ConfigurationBits,
    ::testing::Values(ArgumentCase{0, 0, false, false, false, false, 0x00, 0x00},
                      ArgumentCase{0, 0, true, false, false, false, 0x00, 0x01},
                      ArgumentCase{0, 0, false, true, false, true, 0x40, 0x02},
                      ArgumentCase{0, 0, false, false, true, false, 0x80, 0x00},
                      ArgumentCase{1, 0, false, false, false, false, 0x08, 0x00},
                      ArgumentCase{0, 1, false, false, false, false, 0x04, 0x00},
                      ArgumentCase{2, 0, false, false, false, false, 0x08, 0x80},
                      ArgumentCase{0, 2, false, false, false, false, 0x04, 0x40},
                      ArgumentCase{2, 2, true, true, true, true, 0xCC, 0xC3}));

TEST(Configuration, RefusesAnUnknownLedModeOrBaudRate) {
  const ChipSettings current;
  // LED modes are valid only from 0 to 2, so -1, 3 and 255 are refused for both LEDs, and baud 0
  // is refused on its own.
  for (std::int32_t mode : {-1, 3, 255}) {
    EXPECT_FALSE(SettingsFromLibraryArguments(0xE7, 19200, mode, 0, false, true, false, true, current));
    EXPECT_FALSE(SettingsFromLibraryArguments(0xE7, 19200, 0, mode, false, true, false, true, current));
  }
  EXPECT_FALSE(SettingsFromLibraryArguments(0xE7, 0, 0, 0, false, true, false, true, current));
}

// Command 0x01 rewrites the chip's USB identity: no request may carry it.
TEST(Requests, NeverCarryAnotherCommandThanTheFiveKnown) {
  // The command bytes of set/clear, configure, EEPROM read, EEPROM write and read-all, in that
  // order.
  const std::set<std::uint8_t> known{0x08, 0x10, 0x20, 0x40, 0x80};
  for (int value = 0; value < 256; ++value) {
    // Every value from 0 to 255 is fed into each field. `byte * 257` repeats the byte in both
    // halves of the divisor, so any field layout is tried.
    const auto byte = static_cast<std::uint8_t>(value);
    for (const Report& request :
         {EncodeSetClearOutputs(byte, byte), EncodeReadEeprom(byte), EncodeWriteEeprom(byte, byte),
          EncodeConfigure({byte, byte, byte, byte, static_cast<std::uint16_t>(byte * 257)}),
          EncodeReadAll()}) {
      EXPECT_TRUE(known.count(request[0])) << value;
    }
  }
}

}  // namespace
}  // namespace kelvo::hid
