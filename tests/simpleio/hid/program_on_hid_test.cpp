// The program's own command-line and window paths, unchanged, on our
// SimpleIO-UM over emulated chips: what ends up in the chips' pins, EEPROM
// and configuration.
#include <gtest/gtest.h>

#include <functional>

#include "cli/command_line.h"
#include "cli/exit_codes.h"
#include "device/alias_record.h"
#include "device/switching.h"
#include "tests/simpleio/hid/emulated_boxes.h"
#include "simpleio/hid/hid_result_codes.h"
#include "simpleio/sim/sim_chip.h"
#include "testing/virtual_clock.h"
#include "testing/forwarding_simple_io.h"
#include "text/utf.h"
#include "tests/simpleio/hid/window_scan.h"

namespace kelvo::hid {
namespace {

using testing::ChipWithAlias;
using testing::EmulatedBoxes;

// Each latch byte holds one bit per pin: 0x08 is GP3 and 0x10 is GP4. So 0x10 reads as off but
// with GP4 left high, and switching a box on or off writes the whole byte, which clears GP4.
constexpr std::uint8_t kOn = 0x08;  // GP3 high, GP4 low
constexpr std::uint8_t kOff = 0x00;
// This is the command byte of the set/clear-outputs request (the first byte of that report). It is
// equal to kOn only by value, and it is used to look for switch requests among the bytes sent on
// the bus.
constexpr std::uint8_t kSetClear = 0x08;

// Builds an emulated chip whose EEPROM already holds a record for `alias`, with its output latches
// preset so each case starts in a known state.
sim::SimChip Chip(std::u16string_view alias, std::uint8_t latches) {
  sim::SimChip chip = ChipWithAlias(alias);
  chip.latches = latches;
  return chip;
}

// `first` and `second` are the two command-line arguments as typed. `latchesAfter` lists the
// latches of boxes 0, 1 and 2 in that order after the run.
struct CliCase {
  const char* name;
  std::u16string first, second;
  int exitCode;
  std::vector<std::uint8_t> latchesAfter;
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const CliCase& c, std::ostream* os) { *os << c.name; }

class CommandLineOnHid : public EmulatedBoxes, public ::testing::WithParamInterface<CliCase> {
 protected:
  // Box order matters: `Latches` and every case's `latchesAfter` rely on Lager, Büro-KL3 and
  // Keller being boxes 0, 1 and 2.
  void SetUp() override {
    AddBox(Chip(u"Lager", kOn));
    AddBox(Chip(u"Büro-KL3", 0x10));  // off, GP4 left high
    AddBox(Chip(u"Keller", kOff));
  }
  std::vector<std::uint8_t> Latches() {
    return {Box(0).chip().latches, Box(1).chip().latches, Box(2).chip().latches};
  }
  VirtualClock clock;
};

TEST_P(CommandLineOnHid, EndsWithItsExitCodeAndSwitchesTheChips) {
  const CliCase& c = GetParam();
  EXPECT_EQ(RunCommandLine(io, clock, c.first, c.second), c.exitCode);
  EXPECT_EQ(Latches(), c.latchesAfter);
}

// The cases show the matching rules. Aliases ignore surrounding spaces ("  Lager ") but not letter
// case ("büro-kl3" is refused). Commands and "all" ignore case. Status and errors leave every
// latch as it was. Status of Büro-KL3 at 0x10 reports off, since only GP3 is set for on.
INSTANTIATE_TEST_SUITE_P(
    Scenarios, CommandLineOnHid,
    ::testing::Values(
        CliCase{"OnByAlias", u"Büro-KL3", u"ein", kExitSwitchedOn, {kOn, kOn, kOff}},
        CliCase{"OffByAlias", u"  Lager ", u"OFF", kExitSwitchedOff, {kOff, 0x10, kOff}},
        CliCase{"StatusOn", u"Lager", u"status", kExitSwitchedOn, {kOn, 0x10, kOff}},
        CliCase{"StatusOff", u"Büro-KL3", u"?", kExitSwitchedOff, {kOn, 0x10, kOff}},
        CliCase{"ResetByAlias", u"Keller", u"reset", kExitResetDone, {kOn, 0x10, kOn}},
        CliCase{"AllOn", u"all", u"1", kExitSwitchedOn, {kOn, kOn, kOn}},
        CliCase{"AllOff", u"ALL", u"aus", kExitSwitchedOff, {kOff, kOff, kOff}},
        CliCase{"UnknownAlias", u"büro-kl3", u"on", kExitParameterError, {kOn, 0x10, kOff}},
        CliCase{"UnknownCommand", u"Lager", u"toggle", kExitParameterError, {kOn, 0x10, kOff}}),
    [](const auto& test) { return std::string(test.param.name); });

// Keller starts on, so reset must switch it off, sleep and switch it on again. The first sleep the
// virtual clock records is the pause of 5000, and the box ends on.
TEST_F(CommandLineOnHid, ResetPausesBetweenOffAndOn) {
  Box(2).chip().latches = kOn;
  EXPECT_EQ(RunCommandLine(io, clock, u"Keller", u"reset"), kExitResetDone);
  ASSERT_FALSE(clock.Sleeps().empty());
  EXPECT_EQ(clock.Sleeps().front(), 5000u);
  EXPECT_EQ(Box(2).chip().latches, kOn);
}

// Checks every command byte sent on the bus, not only those to one box: an unknown alias must stop
// the run before any set/clear request.
TEST_F(CommandLineOnHid, UnknownAliasSendsNoSwitchCommand) {
  EXPECT_EQ(RunCommandLine(io, clock, u"Garage", u"ein"), kExitParameterError);
  for (std::uint8_t command : testing::CommandsSent(bus)) EXPECT_NE(command, kSetClear);
}

// Runs `after` once the library has enumerated: a box can go away between
// the enumeration and its selection.
class AfterEnumeration final : public kelvo::testing::ForwardingSimpleIo {
 public:
  // Wraps another SimpleIo and passes every call through. Only `InitMCP2200` is changed, so that
  // `after` runs right after the inner call enumerates and before the program selects a box.
  AfterEnumeration(SimpleIo& inner, std::function<void()> after)
      : ForwardingSimpleIo(inner), after_(std::move(after)) {}
  // The inner result is returned unchanged, so the program still sees the enumeration that counted
  // the box now unplugged.
  std::int32_t InitMCP2200(std::int32_t v, std::int32_t p) override {
    const std::int32_t result = ForwardingSimpleIo::InitMCP2200(v, p);
    after_();
    return result;
  }

 private:
  std::function<void()> after_;
};

// Box 1 was enumerated but is gone when "all off" reaches it. Its latches stay at 0x10, the others
// are switched off, and the run still ends with the off code.
TEST_F(CommandLineOnHid, BoxUnpluggedAfterTheEnumerationIsSkipped) {
  AfterEnumeration io2{io, [&] { Box(1).plugged = false; }};
  EXPECT_EQ(RunCommandLine(io2, clock, u"ALL", u"off"), kExitSwitchedOff);
  EXPECT_EQ(Latches(), (std::vector<std::uint8_t>{kOff, 0x10, kOff}));
}

TEST_F(CommandLineOnHid, AliasOfABoxUnpluggedAfterTheEnumerationIsNotFound) {
  AfterEnumeration io2{io, [&] { Box(1).plugged = false; }};
  EXPECT_EQ(RunCommandLine(io2, clock, u"Büro-KL3", u"on"), kExitParameterError);
}

// One read of box 1 times out once. The alias search still finds Büro-KL3 and switches it on, so a
// single timeout does not end the search.
TEST_F(CommandLineOnHid, TransientTimeoutDuringTheAliasSearchIsRidden) {
  Box(1).readFaults = {ReadFault::kTimeout};
  EXPECT_EQ(RunCommandLine(io, clock, u"Büro-KL3", u"on"), kExitSwitchedOn);
  EXPECT_EQ(Box(1).chip().latches, kOn);
}

// Every EEPROM read at 230, the first byte of the alias record, fails. The box's alias can never
// be read, so it is treated as unknown.
TEST_F(CommandLineOnHid, BoxWhoseEepromNeverAnswersCannotBeFound) {
  Box(1).chip().faults.insert({sim::Fault::Kind::kRead, 230});
  EXPECT_EQ(RunCommandLine(io, clock, u"Büro-KL3", u"on"), kExitParameterError);
}

// One box, selected up front, so the alias functions act on box 0 without any enumeration by the
// program.
class AliasOnHid : public EmulatedBoxes {
 protected:
  void SetUp() override {
    AddBox(Chip(u"Lager", kOff));
    Select(0);
  }
  // Returns EEPROM bytes 230 to 251, the 22 bytes of the alias record.
  std::vector<std::uint8_t> RecordBytes() {
    const auto& eeprom = Box(0).chip().eeprom;
    return {eeprom.begin() + 230, eeprom.begin() + 252};
  }
  // Expected bytes come from AliasRecord itself, so these tests check what reaches the chip, not
  // the record layout.
  static std::vector<std::uint8_t> Expected(std::u16string_view stored) {
    const auto bytes = AliasRecord::FromStoredText(stored).Bytes();
    return {bytes.begin(), bytes.end()};
  }
};

// `typed` is what the user enters. `stored` is the text the record ends up holding after
// AliasRecord normalises it.
struct AliasCase {
  std::u16string typed, stored;
};

void PrintTo(const AliasCase& c, std::ostream* os) { *os << Utf16ToUtf8(c.typed); }

class AliasWrites : public AliasOnHid, public ::testing::WithParamInterface<AliasCase> {};

TEST_P(AliasWrites, LandInTheChipAndReadBack) {
  ASSERT_EQ(WriteAliasRecord(io, GetParam().typed), 0);
  EXPECT_EQ(RecordBytes(), Expected(GetParam().stored));
  const AliasReadResult read = ReadAliasRecord(io);
  EXPECT_TRUE(read.valid);
  EXPECT_EQ(read.alias, GetParam().stored);
}

// Examples of normalisation: empty text becomes "no_alias", "aLl" becomes "xALLx", inner and outer
// spaces are dropped, and 25 letters are cut to 20.
INSTANTIATE_TEST_SUITE_P(Texts, AliasWrites,
                         ::testing::Values(AliasCase{u"Büro-KL3", u"Büro-KL3"}, AliasCase{u"", u"no_alias"},
                                           AliasCase{u"aLl", u"xALLx"},
                                           AliasCase{u" Werk statt 2 ", u"Werkstatt2"},
                                           AliasCase{u"ABCDEFGHIJKLMNOPQRSTUVWXY", u"ABCDEFGHIJKLMNOPQRST"}));

// The write to address 233, offset 3 of the record, is never confirmed. Bytes 0 to 2 ("Wer") are
// written, and offset 3 onward keeps its old bytes, so the record stops at the first failed byte.
// The call returns that failure code and the record then reads as invalid.
TEST_F(AliasOnHid, WriteThatDoesNotReadBackStopsTheRecordAndReportsTheCode) {
  Box(0).chip().faults.insert({sim::Fault::Kind::kWrite, 233});
  const std::vector<std::uint8_t> before = RecordBytes();
  EXPECT_EQ(WriteAliasRecord(io, u"Werkbank"), kHidWriteNotConfirmed);
  const std::vector<std::uint8_t> after = RecordBytes();
  EXPECT_EQ(std::vector<std::uint8_t>(after.begin(), after.begin() + 3),
            (std::vector<std::uint8_t>{'W', 'e', 'r'}));
  EXPECT_EQ(std::vector<std::uint8_t>(after.begin() + 3, after.end()),
            std::vector<std::uint8_t>(before.begin() + 3, before.end()));
  EXPECT_FALSE(ReadAliasRecord(io).valid);
}

// Only offset 20 (address 250) changes, to 0xAA. The other 21 bytes stay as they were, yet the
// record reads as invalid with an empty alias.
TEST_F(AliasOnHid, InvalidationWritesOnlyTheMarker) {
  const std::vector<std::uint8_t> before = RecordBytes();
  EXPECT_EQ(InvalidateAliasRecord(io), 0);
  std::vector<std::uint8_t> expected = before;
  expected[20] = 0xAA;
  EXPECT_EQ(RecordBytes(), expected);
  const AliasReadResult read = ReadAliasRecord(io);
  EXPECT_FALSE(read.valid);
  EXPECT_EQ(read.alias, u"");
}

// Returns 1, and the chip's configuration matches what the simulator derives from the same
// arguments with default outputs 0x00. The latches set before are kept, so configuring does not
// switch the box.
TEST_F(AliasOnHid, ChipConfigurationOfTheServiceMenu) {
  Box(0).chip().latches = kOn;
  EXPECT_EQ(io.ConfigureMCP2200(0xE7, 19200, 0, 0, false, true, false, true), 1);
  EXPECT_EQ(Box(0).chip().config,
            sim::ConfigFromLibraryArguments(0xE7, 19200, 0, 0, false, true, false, true, 0x00));
  EXPECT_EQ(Box(0).chip().latches, kOn);
}

// No boxes in the fixture: each window test adds its own before scanning.
class WindowOnHid : public EmulatedBoxes {};

// A box whose record is marked invalid (0xAA at 250) is still listed, only without a valid alias.
// The state shown is that of box 0 (on), and box 0 is left selected after the scan.
TEST_F(WindowOnHid, ScanListsAliasesAndTheFirstBoxState) {
  sim::SimChip invalid = Chip(u"kaputt", kOn);
  invalid.eeprom[250] = 0xAA;
  AddBox(invalid);
  AddBox(Chip(u"Büro-KL3", kOff));
  const testing::ScanResult scan = testing::ScanLikeTheWindow(io);
  ASSERT_EQ(scan.rows.size(), 2u);
  EXPECT_FALSE(scan.rows[0].alias.valid);
  EXPECT_TRUE(scan.rows[1].alias.valid);
  EXPECT_EQ(scan.rows[1].alias.alias, u"Büro-KL3");
  EXPECT_EQ(scan.state, u"ON");
  EXPECT_EQ(io.GetSelectedDevice(), 0);
}

// The box that cannot be opened is dropped, but the other rows keep their enumeration indices 0
// and 2 rather than being renumbered.
TEST_F(WindowOnHid, ScanLeavesOutABoxThatCannotBeOpened) {
  AddBox(Chip(u"a", kOff));
  AddBox(Chip(u"b", kOff)).permissionDenied = true;
  AddBox(Chip(u"c", kOff));
  const testing::ScanResult scan = testing::ScanLikeTheWindow(io);
  ASSERT_EQ(scan.rows.size(), 2u);
  EXPECT_EQ(scan.rows[0].index, 0);
  EXPECT_EQ(scan.rows[1].index, 2);
  EXPECT_EQ(scan.state, u"OFF");
}

}  // namespace
}  // namespace kelvo::hid
