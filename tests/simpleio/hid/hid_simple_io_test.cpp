/*
 * Exercises HidSimpleIo against an emulated HID bus: enumeration and selection, connection state,
 * EEPROM reads and writes with their read-back, retry and settling wait, pin output and input,
 * configuration, and the identity string of the selected box. Most suites derive from
 * EmulatedBoxes, so a test adds its boxes first, then Select enumerates, selects and clears the
 * journal. Assertions then count the reports in the journal and inspect the emulated chip.
 * EmulatedBoxes' TearDown fails any command byte outside the five known ones, so every such test
 * checks that too; SelectionIdentity builds its own bus and skips that check.
 */
#include "simpleio/hid/hid_simple_io.h"

#include <gtest/gtest.h>

#include <tuple>

#include "testing/virtual_clock.h"

#include "tests/simpleio/hid/emulated_boxes.h"
#include "simpleio/hid/hid_result_codes.h"
#include "text/utf.h"

namespace kelvo::hid {
namespace {

using testing::CommandsSent;
using testing::EmulatedBoxes;

// The first byte of each report the library sends. These are the same five values TearDown
// accepts, so CommandsSent sequences can be compared against them directly.
constexpr std::uint8_t kSet = 0x08, kConfigure = 0x10, kReadEe = 0x20, kWriteEe = 0x40, kReadAll = 0x80;
using Commands = std::vector<std::uint8_t>;

class Enumeration : public EmulatedBoxes {};

// The boxes are added in the order 7, 2, 5, yet the indices follow the path order 2, 5, 7. So
// index 1 is /dev/hidraw5, and SetPin(3) sets bit 3 (0x08) on that box alone.
TEST_F(Enumeration, NumbersTheDevicesByPathWhateverOrderTheBusGives) {
  bus.AddBox("/dev/hidraw7", u"C");
  bus.AddBox("/dev/hidraw2", u"A");
  bus.AddBox("/dev/hidraw5", u"B");
  io.InitMCP2200(kKelvoVendorId, kKelvoProductId);
  ASSERT_EQ(io.GetNoOfDevices(), 3);
  EXPECT_EQ(io.Devices()[0].path, "/dev/hidraw2");
  EXPECT_EQ(io.Devices()[1].path, "/dev/hidraw5");
  EXPECT_EQ(io.Devices()[2].path, "/dev/hidraw7");

  ASSERT_EQ(io.SelectDevice(1), kHidOk);
  EXPECT_EQ(io.GetSelectedDevice(), 1);
  io.SetPin(3);
  EXPECT_EQ(bus.Box("/dev/hidraw5").chip().latches, 0x08);
  EXPECT_EQ(bus.Box("/dev/hidraw2").chip().latches, 0x00);
}

// The second box differs only in its product ID, so it is left out of the count. Opening a device
// and querying state are not report exchanges, so Transactions stays at zero.
TEST_F(Enumeration, CountsOnlyTheAskedVendorAndProductAndMakesNoTransaction) {
  AddBox();
  sim::SimChip other;
  other.productId = 0x00DE;
  AddBox(other);
  io.InitMCP2200(kKelvoVendorId, kKelvoProductId);
  EXPECT_EQ(io.GetNoOfDevices(), 1);
  io.SelectDevice(0);
  io.IsConnected();
  io.GetSelectedDevice();
  EXPECT_EQ(bus.Transactions(), 0u);
}

// A new InitMCP2200 drops the current selection. Calls that need a device then fail with
// kHidNoDeviceSelected rather than touching the old box.
TEST_F(Enumeration, ClosesTheSelectedDevice) {
  AddBox();
  Select(0);
  EXPECT_EQ(io.IsConnected(), kHidConnected);
  io.InitMCP2200(kKelvoVendorId, kKelvoProductId);
  EXPECT_EQ(io.IsConnected(), kHidNotConnected);
  EXPECT_EQ(io.GetSelectedDevice(), -1);
  EXPECT_EQ(io.ReadEEPROM(230), kHidNoDeviceSelected);
}

// Boxes on the bus count for nothing until InitMCP2200 has enumerated them. Before that the list
// is empty and even index 0 is out of range.
TEST_F(Enumeration, BeforeTheFirstThereIsNoDevice) {
  AddBox();
  EXPECT_EQ(io.GetNoOfDevices(), 0);
  EXPECT_EQ(io.SelectDevice(0), kHidIndexOutOfRange);
}

// Each parameter is a device index given to SelectDevice while two boxes are enumerated.
class IndexOutOfRange : public EmulatedBoxes, public ::testing::WithParamInterface<DeviceIndex> {};

// With two boxes, only 0 and 1 are valid. The index is refused before any open is tried (Opens
// stays 0), and it leaves no selection behind.
TEST_P(IndexOutOfRange, IsRefusedWithItsOwnCode) {
  AddBox();
  AddBox();
  io.InitMCP2200(kKelvoVendorId, kKelvoProductId);
  EXPECT_EQ(io.SelectDevice(GetParam()), kHidIndexOutOfRange);
  EXPECT_EQ(io.GetSelectedDevice(), -1);
  EXPECT_EQ(bus.Opens(), 0);
}

INSTANTIATE_TEST_SUITE_P(Indices, IndexOutOfRange, ::testing::Values(-1, 2, 3, 1000));

// Each case names the test, breaks the second box between enumeration and selection, and gives the
// code SelectDevice must return.
struct OpenCase {
  const char* name;
  void (*breakBox)(EmulatedBox&);
  std::int32_t code;
};

void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class UnopenableBox : public EmulatedBoxes, public ::testing::WithParamInterface<OpenCase> {};

// Box 0 is selected first, so a failed switch to box 1 must clear that selection rather than keep
// it. Selecting box 0 again afterwards shows the failure left nothing stuck.
TEST_P(UnopenableBox, BetweenEnumerationAndSelectionLeavesNothingSelected) {
  AddBox();
  AddBox();
  Select(0);
  GetParam().breakBox(Box(1));
  EXPECT_EQ(io.SelectDevice(1), GetParam().code);
  EXPECT_EQ(io.GetSelectedDevice(), -1);
  EXPECT_EQ(io.IsConnected(), kHidNotConnected);
  EXPECT_EQ(io.SetPin(3), kHidNoDeviceSelected);
  EXPECT_EQ(bus.Transactions(), 0u);
  EXPECT_EQ(io.SelectDevice(0), kHidOk);
}

// An unplugged box and a chip that refuses selection share kHidCannotOpen; only a denied
// permission gets its own code. The last lambda turns each case's name into the test name suffix.
INSTANTIATE_TEST_SUITE_P(
    Causes, UnopenableBox,
    ::testing::Values(OpenCase{"Unplugged", [](EmulatedBox& box) { box.plugged = false; }, kHidCannotOpen},
                      OpenCase{"NoPermission", [](EmulatedBox& box) { box.permissionDenied = true; },
                               kHidPermissionDenied},
                      OpenCase{"Refuses",
                               [](EmulatedBox& box) {
                                 box.chip().faults.insert({sim::Fault::Kind::kSelect});
                               },
                               kHidCannotOpen}),
    [](const auto& test) { return std::string(test.param.name); });

class Connection : public EmulatedBoxes {};

// IsConnected answers from state the library already holds. An unplug is therefore only noticed by
// the next call that exchanges a report, which returns kHidDeviceGone and marks the device not
// connected.
TEST_F(Connection, QueryMakesNoTransactionAndReportsADeviceFoundGone) {
  AddBox();
  Select(0);
  EXPECT_EQ(io.IsConnected(), kHidConnected);
  EXPECT_EQ(io.IsConnected(), kHidConnected);
  EXPECT_EQ(bus.Transactions(), 0u);

  Box(0).plugged = false;
  EXPECT_EQ(io.IsConnected(), kHidConnected);  // nobody has asked the device yet
  EXPECT_EQ(io.ReadEEPROM(230), kHidDeviceGone);
  EXPECT_EQ(io.IsConnected(), kHidNotConnected);
  EXPECT_EQ(io.ClearPin(3), kHidDeviceGone);
  // Reopening an unplugged box fails, but once it is plugged back in the same index opens again
  // without a new enumeration.
  EXPECT_EQ(io.SelectDevice(0), kHidCannotOpen);

  Box(0).plugged = true;
  EXPECT_EQ(io.SelectDevice(0), kHidOk);
  EXPECT_EQ(io.IsConnected(), kHidConnected);
}

// The byte is planted before Select, so the journal and the transaction count start empty for each
// test.
class Eeprom : public EmulatedBoxes {
 protected:
  void SetUp() override {
    AddBox().chip().eeprom[230] = 0x42;
    Select(0);
  }
};

// One READ_EE report answered on the first try. The single read waits the default kReplyTimeoutMs.
TEST_F(Eeprom, ReadIsOneTransaction) {
  EXPECT_EQ(io.ReadEEPROM(230), 0x42);
  ASSERT_EQ(bus.Transactions(), 1u);
  EXPECT_EQ(bus.Journal()[0].report, EncodeReadEeprom(230));
  EXPECT_EQ(Box(0).readTimeoutsMs, std::vector<int>{kReplyTimeoutMs});
}

// A shorter wait, once set, is every request's, on the next device too; a
// wait outside 1..1000 ms is refused and the wait stays.
TEST_F(Eeprom, ReadsWaitAsLongAsTheReplyTimeoutSet) {
  // 100 is accepted. Both 0 and kReplyTimeoutMs + 1 are refused, so kReplyTimeoutMs is the upper
  // bound, and the refused values leave 100 in place.
  const std::pair<std::int32_t, std::int32_t> table[] = {  // asked, result
      {100, kHidOk}, {0, kHidArgumentOutOfRange}, {kReplyTimeoutMs + 1, kHidArgumentOutOfRange}};
  for (const auto& [asked, result] : table) EXPECT_EQ(io.SetReplyTimeout(asked), result) << asked;
  // The second box is added after the wait is set, and Select re-enumerates. This shows the wait
  // survives both InitMCP2200 and a change of device.
  AddBox();
  Select(0);
  EXPECT_EQ(io.ReadEEPROM(230), 0x42);
  Select(1);
  io.ReadEEPROM(230);
  EXPECT_EQ(Box(0).readTimeoutsMs, std::vector<int>{100});
  EXPECT_EQ(Box(1).readTimeoutsMs, std::vector<int>{100});
}

// A write costs two transactions: WRITE_EE, then READ_EE of the same address to confirm the stored
// byte.
TEST_F(Eeprom, WriteIsReadBack) {
  EXPECT_EQ(io.WriteEEPROM(231, 0xFC), kHidOk);
  EXPECT_EQ(Box(0).chip().eeprom[231], 0xFC);
  ASSERT_EQ(bus.Transactions(), 2u);
  EXPECT_EQ(bus.Journal()[0].report, EncodeWriteEeprom(231, 0xFC));
  EXPECT_EQ(bus.Journal()[1].report, EncodeReadEeprom(231));
}

// The read-back is asked once more after the chip's settling time.
TEST_F(Eeprom, WriteThatDoesNotReadBackFailsAndIsNotRepeated) {
  // The write fault keeps the chip from ever storing 231. So the read-back misses, is asked once
  // more after settling, and the write itself is not resent.
  Box(0).chip().faults.insert({sim::Fault::Kind::kWrite, 231});
  EXPECT_EQ(io.WriteEEPROM(231, 0xFC), kHidWriteNotConfirmed);
  EXPECT_EQ(Box(0).chip().eeprom[231], 0x00);
  EXPECT_EQ(CommandsSent(bus), (Commands{kWriteEe, kReadEe, kReadEe}));
}

// applyLateBy counts the reports the box lets pass before the change shows. At 1 the second
// read-back sees it; at 2 both read-backs miss.
struct SettlingCase {
  const char* name;
  bool configure;      // CONFIGURE, else WRITE_EE
  int applyLateBy;     // reports after which the chip has applied it
  bool succeeds;
};

void PrintTo(const SettlingCase& c, std::ostream* os) { *os << c.name; }

class Settling : public EmulatedBoxes, public ::testing::WithParamInterface<SettlingCase> {};

// A chip that applies CONFIGURE or WRITE_EE a moment late is read again
// after 50 ms, on the library's clock, before the call reports failure.
TEST_P(Settling, AReadBackThatMissesIsAskedAgainAfterFiftyMilliseconds) {
  // The library gets a VirtualClock, so its settling sleep is recorded rather than waited. Sleeps
  // equal to {50} in every case means there is exactly one settling wait, whether or not the
  // second read-back confirms.
  VirtualClock clock;
  HidSimpleIo settling{bus, &clock};
  AddBox().applyLateBy = GetParam().applyLateBy;
  ASSERT_EQ(settling.InitMCP2200(kKelvoVendorId, kKelvoProductId), kHidOk);
  ASSERT_EQ(settling.SelectDevice(0), kHidOk);
  if (GetParam().configure) {
    // At 9600 baud the chip must hold divisor 1249. Compare 624 for 19200 in the Configure tests.
    const bool configured = settling.ConfigureMCP2200(0xE7, 9600, 0, 0, false, true, false, true) == kHidConfigured;
    EXPECT_EQ(configured, GetParam().succeeds);
    // The chip applies the change late even when the call has already reported failure. So the
    // divisor and the byte are checked in both outcomes: a failure here means the change was not
    // confirmed in time, not that it was not written.
    EXPECT_EQ(Box(0).chip().config.baudDivisor, 1249);
  } else {
    EXPECT_EQ(settling.WriteEEPROM(231, 0xFC) == kHidOk, GetParam().succeeds);
    EXPECT_EQ(Box(0).chip().eeprom[231], 0xFC);
  }
  EXPECT_EQ(clock.Sleeps(), std::vector<std::uint32_t>{50});
}

INSTANTIATE_TEST_SUITE_P(
    Chips, Settling,
    ::testing::Values(SettlingCase{"EepromAppliedByTheSecondReadBack", false, 1, true},
                      SettlingCase{"EepromAppliedOnlyLater", false, 2, false},
                      SettlingCase{"ConfigurationAppliedByTheSecondReadBack", true, 1, true},
                      SettlingCase{"ConfigurationAppliedOnlyLater", true, 2, false}),
    [](const auto& test) { return std::string(test.param.name); });

// kIncompleteIgnored: the partial WRITE_EE is dropped, the read-back misses, and the write is sent
// once more and confirmed. kIncompleteCarriedOut: the partial write took effect anyway, so the
// read-back confirms it and nothing is resent.
TEST_F(Eeprom, PartlySentWriteIsSentAgainOnlyWhenTheReadBackMisses) {
  Box(0).writeFaults = {WriteFault::kIncompleteIgnored};
  EXPECT_EQ(io.WriteEEPROM(231, 0x17), kHidOk);
  EXPECT_EQ(Box(0).chip().eeprom[231], 0x17);
  EXPECT_EQ(CommandsSent(bus), (Commands{kWriteEe, kReadEe, kWriteEe, kReadEe}));

  bus.ClearJournal();
  Box(0).writeFaults = {WriteFault::kIncompleteCarriedOut};
  EXPECT_EQ(io.WriteEEPROM(232, 0x18), kHidOk);
  EXPECT_EQ(CommandsSent(bus), (Commands{kWriteEe, kReadEe}));

  bus.ClearJournal();
  // The read-back requests go out whole; both writes only in part.
  Box(0).writeFaults = {WriteFault::kIncompleteIgnored, WriteFault::kNone, WriteFault::kIncompleteIgnored};
  EXPECT_EQ(io.WriteEEPROM(233, 0x19), kHidSendIncomplete);
  EXPECT_EQ(Box(0).chip().eeprom[233], 0x00);
  EXPECT_EQ(CommandsSent(bus), (Commands{kWriteEe, kReadEe, kWriteEe, kReadEe}));
}

struct RangeCase {
  std::int32_t address, value;
};

void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.address << ", " << c.value; }

class EepromRange : public Eeprom, public ::testing::WithParamInterface<RangeCase> {};

// The read is tried only when the value is itself a byte. In the value cases the address 230 is
// valid, so a read would exchange a report and break the zero-transaction check.
TEST_P(EepromRange, OutsideABytesIsRefusedWithoutATransaction) {
  const RangeCase& c = GetParam();
  EXPECT_EQ(io.WriteEEPROM(c.address, c.value), kHidArgumentOutOfRange);
  if (c.value >= 0 && c.value <= 255) {
    EXPECT_EQ(io.ReadEEPROM(c.address), kHidArgumentOutOfRange);
  }
  EXPECT_EQ(bus.Transactions(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Arguments, EepromRange,
                         ::testing::Values(RangeCase{-1, 0}, RangeCase{256, 0}, RangeCase{230, -1},
                                           RangeCase{230, 256}));

// result -1 stands for the planted byte 0x42 being returned. requests counts the READ_EE reports:
// 2 for one retry, 1 when the first attempt succeeds.
struct TransientCase {
  const char* name;
  std::vector<ReadFault> faults;
  std::int32_t result;  // -1: the byte itself
  std::size_t requests = 2;  // READ_EE reports sent
};

void PrintTo(const TransientCase& c, std::ostream* os) { *os << c.name; }

class TransientReads : public Eeprom, public ::testing::WithParamInterface<TransientCase> {};

// One failed attempt is asked again; two give the code of the last failure.
// A reply to another request is read past: the answer may still come.
TEST_P(TransientReads, AreRetriedOnce) {
  // The faults are used one per read the library makes. So TwoForeignReplies needs four: each
  // attempt first reads another request's reply, then times out waiting for its own.
  Box(0).readFaults.assign(GetParam().faults.begin(), GetParam().faults.end());
  const std::int32_t expected = GetParam().result == -1 ? 0x42 : GetParam().result;
  EXPECT_EQ(io.ReadEEPROM(230), expected);
  EXPECT_EQ(CommandsSent(bus), Commands(GetParam().requests, kReadEe));
  // Transient read failures never mark the device gone. The second read then shows that a late
  // reply from a failed attempt was not taken as this read's answer.
  EXPECT_EQ(io.IsConnected(), kHidConnected);
  EXPECT_EQ(io.ReadEEPROM(230), 0x42);  // a late reply does not linger
}

// When both attempts fail, the result is the last attempt's code, e.g. TimeoutThenShort gives
// kHidShortReply. Foreign replies before ours are read past within one attempt, so even three of
// them cost a single request.
INSTANTIATE_TEST_SUITE_P(
    Faults, TransientReads,
    ::testing::Values(TransientCase{"Timeout", {ReadFault::kTimeout}, -1},
                      TransientCase{"ShortReply", {ReadFault::kShort}, -1},
                      TransientCase{"LateReply", {ReadFault::kLate}, -1},
                      TransientCase{"ForeignReply", {ReadFault::kForeign}, -1},
                      TransientCase{"ForeignReplyBeforeOurs", {ReadFault::kForeignBefore}, -1, 1},
                      TransientCase{"ThreeForeignRepliesBeforeOurs",
                                    {ReadFault::kForeignBefore, ReadFault::kForeignBefore,
                                     ReadFault::kForeignBefore},
                                    -1, 1},
                      TransientCase{"TwoTimeouts", {ReadFault::kTimeout, ReadFault::kTimeout}, kHidTimeout},
                      TransientCase{"TwoShortReplies", {ReadFault::kShort, ReadFault::kShort}, kHidShortReply},
                      TransientCase{"TimeoutThenShort", {ReadFault::kTimeout, ReadFault::kShort}, kHidShortReply},
                      // Each attempt: another request's reply, and then none of ours.
                      TransientCase{"TwoForeignReplies",
                                    {ReadFault::kForeign, ReadFault::kTimeout, ReadFault::kForeign,
                                     ReadFault::kTimeout},
                                    kHidWrongReply},
                      TransientCase{"TwoLateReplies", {ReadFault::kLate, ReadFault::kLate}, kHidTimeout}),
    [](const auto& test) { return std::string(test.param.name); });

// The chip ignores every read of 230, so two READ_EE requests go out and the second timeout is the
// result.
TEST_F(Eeprom, ChipThatNeverAnswersFailsAfterTheRetry) {
  Box(0).chip().faults.insert({sim::Fault::Kind::kRead, 230});
  EXPECT_EQ(io.ReadEEPROM(230), kHidTimeout);
  EXPECT_EQ(CommandsSent(bus), (Commands{kReadEe, kReadEe}));
}

class Pins : public EmulatedBoxes {
 protected:
  void SetUp() override {
    AddBox();
    Select(0);
  }
};

// SetPin(n) sends the mask 1 << n as the set half and ClearPin sends it as the clear half, each in
// one report. Pins 3 and 4 give 0x08 | 0x10 = 0x18, and clearing 4 leaves 0x08.
TEST_F(Pins, SetAndClearDriveOneBitEachInOneTransaction) {
  EXPECT_EQ(io.SetPin(3), kHidOk);
  EXPECT_EQ(io.SetPin(4), kHidOk);
  EXPECT_EQ(Box(0).chip().latches, 0x18);
  EXPECT_EQ(io.ClearPin(4), kHidOk);
  EXPECT_EQ(Box(0).chip().latches, 0x08);
  ASSERT_EQ(bus.Transactions(), 3u);
  EXPECT_EQ(bus.Journal()[0].report, EncodeSetClearOutputs(0x08, 0));
  EXPECT_EQ(bus.Journal()[1].report, EncodeSetClearOutputs(0x10, 0));
  EXPECT_EQ(bus.Journal()[2].report, EncodeSetClearOutputs(0, 0x10));
}

// With output latches 0x08 and inputs 0x21, pins 0, 3 and 5 read 1 and the rest 0. Each
// ReadPinValue costs its own READ_ALL, eight in all.
TEST_F(Pins, ReadGivesTheLevelOfOutputsAndInputs) {
  Box(0).chip().latches = 0x08;  // GP3 output high
  Box(0).chip().inputs = 0x21;   // GP0 and GP5 inputs high
  const std::vector<std::int32_t> expected{1, 0, 0, 1, 0, 1, 0, 0};
  for (int pin = 0; pin < kPinCount; ++pin) EXPECT_EQ(io.ReadPinValue(pin), expected[pin]) << pin;
  EXPECT_EQ(CommandsSent(bus), Commands(8, kReadAll));
}

// Each value is refused by SetPin, ClearPin and ReadPinValue alike, before any report is sent.
TEST_F(Pins, OutsideZeroToSevenAreRefused) {
  for (std::int32_t pin : {-1, 8, 255}) {
    EXPECT_EQ(io.SetPin(pin), kHidArgumentOutOfRange);
    EXPECT_EQ(io.ClearPin(pin), kHidArgumentOutOfRange);
    EXPECT_EQ(io.ReadPinValue(pin), kHidArgumentOutOfRange);
  }
  EXPECT_EQ(bus.Transactions(), 0u);
}

// A failed read returns a negative code, so it cannot be confused with the levels 0 and 1.
TEST_F(Pins, ReadFailsWithANegativeCode) {
  Box(0).readFaults = {ReadFault::kTimeout, ReadFault::kTimeout};
  EXPECT_EQ(io.ReadPinValue(3), kHidTimeout);
}

// A partly sent pin command is first checked with READ_ALL, and the command is resent only if the
// latches did not change. ClearPin goes out as the same set/clear command, hence kSet in the
// second journal.
TEST_F(Pins, PartlySentCommandIsCheckedBeforeItIsSentAgain) {
  Box(0).writeFaults = {WriteFault::kIncompleteIgnored};
  EXPECT_EQ(io.SetPin(3), kHidOk);
  EXPECT_EQ(Box(0).chip().latches, 0x08);
  EXPECT_EQ(CommandsSent(bus), (Commands{kSet, kReadAll, kSet}));

  bus.ClearJournal();
  Box(0).writeFaults = {WriteFault::kIncompleteCarriedOut};
  EXPECT_EQ(io.ClearPin(3), kHidOk);
  EXPECT_EQ(Box(0).chip().latches, 0x00);
  EXPECT_EQ(CommandsSent(bus), (Commands{kSet, kReadAll}));
}

class Configure : public EmulatedBoxes {
 protected:
  // The boxes' configuration, as the program passes it.
  std::uint8_t ConfigureBox() { return io.ConfigureMCP2200(0xE7, 19200, 0, 0, false, true, false, true); }
};

// The call reads the chip first (READ_ALL), writes the new configuration, reads it back, then
// sends one SET. Compared with the old configuration, the second and fourth bytes and the divisor
// change, while the first and third stay.
TEST_F(Configure, WritesTheBoxConfigurationKeepsDefaultsAndTheLoadPins) {
  sim::SimChip chip;
  chip.config = {0xE7, 0x00, 0x01, 0x20, 1249};
  chip.latches = 0x09;  // the box is on (GP3), GP0 high by default
  AddBox(chip);
  Select(0);

  EXPECT_EQ(ConfigureBox(), kHidConfigured);
  EXPECT_EQ(Box(0).chip().config, (sim::ChipConfig{0xE7, 0x40, 0x01, 0x22, 624}));
  EXPECT_EQ(Box(0).chip().latches & 0x18, 0x08);  // still on, GP4 low
  EXPECT_EQ(CommandsSent(bus), (Commands{kReadAll, kConfigure, kReadAll, kSet}));
  EXPECT_EQ(bus.Journal()[1].report, EncodeConfigure({0xE7, 0x40, 0x01, 0x22, 624}));
  // The final SET restores GP3 and GP4 as the first READ_ALL found them. Latches 0x09 give set
  // 0x08 and clear 0x10.
  EXPECT_EQ(bus.Journal()[3].report, EncodeSetClearOutputs(0x08, 0x10));
}

// Here both load pins were high (0x18), so the restoring SET sets both and the latches end as they
// began.
TEST_F(Configure, PutsBackALoadThatTheResetOfTheOutputsSwitchedOff) {
  sim::SimChip chip;
  chip.latches = 0x18;
  AddBox(chip);
  Select(0);
  EXPECT_EQ(ConfigureBox(), kHidConfigured);
  EXPECT_EQ(Box(0).chip().latches, 0x18);
}

// Checks that the configuration the library writes equals the one sim::ConfigFromLibraryArguments
// derives from the same arguments.
TEST_F(Configure, AgreesWithTheSimulatedLibrary) {
  AddBox();
  Select(0);
  ASSERT_EQ(ConfigureBox(), kHidConfigured);
  EXPECT_EQ(Box(0).chip().config,
            sim::ConfigFromLibraryArguments(0xE7, 19200, 0, 0, false, true, false, true, 0x00));
}

// The chip keeps its old configuration, so the read-back misses, is repeated once after settling,
// and the call fails. The load pins are still restored by the trailing SET.
TEST_F(Configure, ChipThatKeepsItsOldConfigurationFails) {
  sim::SimChip chip;
  chip.config.baudDivisor = 1249;
  chip.faults.insert({sim::Fault::Kind::kConfigure});
  AddBox(chip);
  Select(0);
  EXPECT_EQ(ConfigureBox(), kHidNotConfigured);
  EXPECT_EQ(CommandsSent(bus), (Commands{kReadAll, kConfigure, kReadAll, kReadAll, kSet}));
}

// CONFIGURE resets the outputs even where the configuration reads back
// wrong: the load is put back all the same.
TEST_F(Configure, PutsBackTheLoadWhenTheConfigurationReadsBackWrong) {
  sim::SimChip chip;
  chip.latches = 0x08;  // the box is on
  // readAllAltOptionsFlip makes the READ_ALL reply differ from what was written, so the read-back
  // never matches.
  AddBox(chip).readAllAltOptionsFlip = 0x20;
  Select(0);
  EXPECT_EQ(ConfigureBox(), kHidNotConfigured);
  EXPECT_EQ(Box(0).chip().latches & 0x18, 0x08);
  EXPECT_EQ(CommandsSent(bus).back(), kSet);
}

// Both attempts of the first READ_ALL fail. Without the current state the call stops there: no
// CONFIGURE and no SET.
TEST_F(Configure, NothingIsWrittenWhenTheChipCannotBeRead) {
  AddBox().readFaults = {ReadFault::kTimeout, ReadFault::kShort};
  Select(0);
  EXPECT_EQ(ConfigureBox(), kHidNotConfigured);
  EXPECT_EQ(CommandsSent(bus), (Commands{kReadAll, kReadAll}));
}

// A baud of 0 and a third argument of 7 are both refused. The test forbids only CONFIGURE reports,
// leaving open whether a READ_ALL went out first.
TEST_F(Configure, InvalidArgumentsWriteNothing) {
  AddBox();
  Select(0);
  EXPECT_EQ(io.ConfigureMCP2200(0xE7, 0, 0, 0, false, true, false, true), kHidNotConfigured);
  EXPECT_EQ(io.ConfigureMCP2200(0xE7, 19200, 7, 0, false, true, false, true), kHidNotConfigured);
  for (std::uint8_t command : CommandsSent(bus)) EXPECT_NE(command, kConfigure);
}

// No device was selected, so the call fails before any report.
TEST_F(Configure, WithoutASelectedDeviceFails) {
  AddBox();
  EXPECT_EQ(ConfigureBox(), kHidNotConfigured);
  EXPECT_EQ(bus.Transactions(), 0u);
}

}  // namespace
}  // namespace kelvo::hid

namespace kelvo::hid {
namespace {

// The boxes are added in the listed order. selected indexes them after enumeration sorts by path,
// and expected is SelectedDeviceId's result.
struct IdentityCase {
  const char* name;
  std::vector<std::tuple<std::string, std::u16string, std::string>> boxes;  // path, serial, USB port
  int selected;                                                // index by path order
  std::string expected;
};

void PrintTo(const IdentityCase& c, std::ostream* os) { *os << c.name; }

// A plain Test with its own bus, so boxes can be given their own serials and USB ports.
class SelectionIdentity : public ::testing::Test {
 protected:
  EmulatedHidBus bus;
  HidSimpleIo io{bus};
};

class DeviceIdentity : public SelectionIdentity, public ::testing::WithParamInterface<IdentityCase> {};

// The serial where it names one box among those enumerated, else the USB
// port, else the path.
TEST_P(DeviceIdentity, IsTheUniqueSerialElseThePortElseThePath) {
  for (const auto& [path, serial, port] : GetParam().boxes) bus.AddBox(path, serial).port = port;
  io.InitMCP2200(kKelvoVendorId, kKelvoProductId);
  ASSERT_EQ(io.SelectDevice(GetParam().selected), kHidOk);
  EXPECT_EQ(io.SelectedDeviceId(), GetParam().expected);
  EXPECT_EQ(bus.Transactions(), 0u) << "the identity costs no report";
}

const std::u16string kLongestSerial(126, u'Ü');  // 252 UTF-8 bytes
// 128 two-byte characters give 256 UTF-8 bytes, which is too long to be used. The 126-character
// serial at 252 bytes is kept, so the limit lies between the two.
const std::u16string kTooLongSerial(128, u'Ü');  // 256 UTF-8 bytes

INSTANTIATE_TEST_SUITE_P(
    Boxes, DeviceIdentity,
    ::testing::Values(
        IdentityCase{"UniqueSerial", {{"/dev/hidraw3", u"A1", ""}, {"/dev/hidraw1", u"B2", ""}}, 1, "A1"},
        IdentityCase{"Utf8Serial", {{"/dev/hidraw0", u"Büro-Ω", ""}}, 0, "Büro-Ω"},
        IdentityCase{"LongestSerial", {{"/dev/hidraw0", kLongestSerial, ""}}, 0,
                     Utf16ToUtf8(kLongestSerial)},
        IdentityCase{"SerialTooLong", {{"/dev/hidraw0", kTooLongSerial, ""}}, 0, "/dev/hidraw0"},
        IdentityCase{"NoSerial", {{"/dev/hidraw4", u"", ""}, {"/dev/hidraw5", u"", ""}}, 1, "/dev/hidraw5"},
        IdentityCase{"SharedSerial",
                     {{"/dev/hidraw2", u"0000", ""}, {"/dev/hidraw6", u"0000", ""}, {"/dev/hidraw7", u"C", ""}},
                     1, "/dev/hidraw6"},
        IdentityCase{"OthersShareOneButThisIsUnique",
                     {{"/dev/hidraw2", u"0000", ""}, {"/dev/hidraw6", u"0000", ""}, {"/dev/hidraw7", u"C", ""}},
                     2, "C"},
        IdentityCase{"UniqueSerialOnUsb", {{"/dev/hidraw3", u"A1", "1-1"}, {"/dev/hidraw1", u"B2", "1-2"}}, 1,
                     "A1"},
        IdentityCase{"SharedSerialOnUsb",
                     {{"/dev/hidraw2", u"0000", "1-1"}, {"/dev/hidraw6", u"0000", "2-1.4"}}, 1, "usb:2-1.4"},
        IdentityCase{"NoSerialOnUsb", {{"/dev/hidraw4", u"", "3-2"}}, 0, "usb:3-2"},
        IdentityCase{"SerialTooLongOnUsb", {{"/dev/hidraw0", kTooLongSerial, "1-1"}}, 0, "usb:1-1"}),
    [](const auto& test) { return std::string(test.param.name); });

// The identity is empty before any selection, after a transaction has found the box gone, and
// after reopening it fails.
TEST_F(SelectionIdentity, IsEmptyWithoutASelectionOrForABoxFoundGone) {
  bus.AddBox("/dev/hidraw0", u"A1");
  EXPECT_EQ(io.SelectedDeviceId(), "");
  io.InitMCP2200(kKelvoVendorId, kKelvoProductId);
  ASSERT_EQ(io.SelectDevice(0), kHidOk);
  EXPECT_EQ(io.SelectedDeviceId(), "A1");
  bus.Box("/dev/hidraw0").plugged = false;
  EXPECT_EQ(io.ReadPinValue(3), kHidDeviceGone);
  EXPECT_EQ(io.SelectedDeviceId(), "");
  EXPECT_EQ(io.SelectDevice(0), kHidCannotOpen);
  EXPECT_EQ(io.SelectedDeviceId(), "");
}

// Which box a serial names is decided by the latest enumeration: a second
// box with the same serial plugged in makes both known by their paths.
TEST_F(SelectionIdentity, FollowsTheLatestEnumeration) {
  bus.AddBox("/dev/hidraw0", u"0001");
  io.InitMCP2200(kKelvoVendorId, kKelvoProductId);
  ASSERT_EQ(io.SelectDevice(0), kHidOk);
  EXPECT_EQ(io.SelectedDeviceId(), "0001");
  bus.AddBox("/dev/hidraw1", u"0001");
  io.InitMCP2200(kKelvoVendorId, kKelvoProductId);
  ASSERT_EQ(io.SelectDevice(0), kHidOk);
  EXPECT_EQ(io.SelectedDeviceId(), "/dev/hidraw0");
}

}  // namespace
}  // namespace kelvo::hid
