// The simulated access library on a bus in memory: numbering, selection,
// EEPROM, pins, configuration, faults and the journal.
#include <gtest/gtest.h>

#include "abi/simpleio_abi.h"
#include "device/alias_record.h"
#include "device/switching.h"
#include "simpleio/sim/sim_library.h"
#include "testing/virtual_clock.h"

namespace kelvo::sim {
namespace {

// Tests the simulated access library against a bus held in memory, with a virtual clock that
// supplies the journal's times. Every test starts from three boxes with the aliases A, B and C.
// Each drives the library through enumeration, then selection, then calls on the selected box.
// Results are checked through the library's return codes and also by reading or changing the chips
// in store.bus directly, which is how plugging and unplugging are simulated. Parameterised suites
// reuse this fixture for the failure cases, and each case is named by its first field.
class SimLibraryTest : public ::testing::Test {
 protected:
  // The order matters to every test: A, B and C sit at bus positions 0, 1 and 2, so a fresh
  // enumeration numbers them 0, 1 and 2.
  SimLibraryTest() {
    AddBox(store.bus, u"A");
    AddBox(store.bus, u"B");
    AddBox(store.bus, u"C");
  }
  // Every test that selects must enumerate first, because before the first enumeration nothing is
  // numbered.
  void Enumerate() { library.InitMCP2200(kKelvoVendorId, kKelvoProductId); }
  // It enumerates again on each call, so the numbering always follows the bus as it is now. A
  // failing ASSERT_EQ returns only from this helper, and the calling test keeps running.
  void SelectBox(DeviceIndex index) {
    Enumerate();
    ASSERT_EQ(library.SelectDevice(index), kSimOk);
  }
  // This takes a position in the bus vector, not the library's number; the two differ once a box
  // is erased. Using at() makes a bad position throw instead of reading past the end.
  SimChip& Chip(std::size_t position) { return store.bus.chips.at(position); }
  // The first alias byte identifies the box the selection reached.
  std::int32_t SelectedAliasLetter() { return library.ReadEEPROM(kAliasTextFirstAddress); }

  // Members are built in declaration order, so store and clock exist before library is built from
  // them below.
  MemoryBusStore store;
  VirtualClock clock;
  SimLibrary library{store, clock};
};

// The count is 0 and the selection is -1, so select, pin and connection calls all fail.
TEST_F(SimLibraryTest, NothingIsNumberedOrSelectedBeforeTheFirstEnumeration) {
  EXPECT_EQ(library.GetNoOfDevices(), 0);
  EXPECT_EQ(library.SelectDevice(0), kSimIndexOutOfRange);
  EXPECT_EQ(library.GetSelectedDevice(), -1);
  EXPECT_EQ(library.IsConnected(), 0);
  EXPECT_EQ(library.SetPin(3), kSimNoSelection);
}

// With B's product id changed, only A and C match, so they become 0 and 1. Number 1 therefore
// reaches C, and an enumeration for the other id counts B alone.
TEST_F(SimLibraryTest, EnumerationNumbersTheBoxesWithTheIdsInBusOrder) {
  Chip(1).productId = 0x00DE;  // another product on the same bus
  Enumerate();
  ASSERT_EQ(library.GetNoOfDevices(), 2);
  ASSERT_EQ(library.SelectDevice(1), kSimOk);
  EXPECT_EQ(library.GetSelectedDevice(), 1);
  EXPECT_EQ(SelectedAliasLetter(), 'C');
  library.InitMCP2200(kKelvoVendorId, 0x00DE);
  EXPECT_EQ(library.GetNoOfDevices(), 1);
}

// The numbering is frozen at enumeration time. Once B is erased and D is added, the count stays 3.
TEST_F(SimLibraryTest, NumberingHoldsUntilTheNextEnumeration) {
  Enumerate();
  store.bus.chips.erase(store.bus.chips.begin() + 1);  // B unplugged
  AddBox(store.bus, u"D");                              // D plugged in
  EXPECT_EQ(library.GetNoOfDevices(), 3);
  // Number 1 still points at B, which is gone.
  EXPECT_EQ(library.SelectDevice(1), kSimUnplugged);
  // C now sits at bus position 1 but keeps its number 2.
  ASSERT_EQ(library.SelectDevice(2), kSimOk);
  EXPECT_EQ(SelectedAliasLetter(), 'C');
  // D arrived after the enumeration, so it has no number.
  EXPECT_EQ(library.SelectDevice(3), kSimIndexOutOfRange);

  // A fresh enumeration renumbers the bus as it now stands: A, C, D.
  Enumerate();
  ASSERT_EQ(library.GetNoOfDevices(), 3);
  std::vector<std::int32_t> letters;
  for (DeviceIndex i = 0; i < 3; ++i) {
    ASSERT_EQ(library.SelectDevice(i), kSimOk);
    letters.push_back(SelectedAliasLetter());
  }
  EXPECT_EQ(letters, (std::vector<std::int32_t>{'A', 'C', 'D'}));
}

// Enumerating again ends the selection even though box 2 is still on the bus.
TEST_F(SimLibraryTest, EnumerationEndsTheSelection) {
  SelectBox(2);
  Enumerate();
  EXPECT_EQ(library.GetSelectedDevice(), -1);
  EXPECT_EQ(library.IsConnected(), 0);
}

// The name becomes the test-case name; expected is the result code that SelectDevice must return.
struct FailedSelection {
  const char* name;
  DeviceIndex index;
  std::int32_t expected;
};

class SimLibrarySelectionFailure : public SimLibraryTest,
                                   public ::testing::WithParamInterface<FailedSelection> {};

// Box A is selected first, so each case shows that a failed selection also drops the earlier one.
// After erasing B, number 1 is unplugged and number 2 is C, which carries a select fault.
TEST_P(SimLibrarySelectionFailure, IsNonZeroAndLeavesNothingSelected) {
  SelectBox(0);
  store.bus.chips.erase(store.bus.chips.begin() + 1);
  Chip(1).faults.insert(Fault{Fault::Kind::kSelect});  // C, still number 2
  EXPECT_EQ(library.SelectDevice(GetParam().index), GetParam().expected);
  EXPECT_EQ(library.GetSelectedDevice(), -1);
  EXPECT_EQ(library.IsConnected(), 0);
  EXPECT_EQ(library.ReadEEPROM(kAliasTextFirstAddress), kSimNoSelection);
  EXPECT_EQ(library.SetPin(3), kSimNoSelection);
  // The SetPin call just before must not have reached A's latches through the old selection.
  EXPECT_EQ(Chip(0).latches, 0) << "the box selected before is not touched";
}

// The indices -1 and 3 lie on either side of the numbers 0 to 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, SimLibrarySelectionFailure,
    ::testing::Values(FailedSelection{"NoRow", -1, kSimIndexOutOfRange},
                      FailedSelection{"BehindTheLast", 3, kSimIndexOutOfRange},
                      FailedSelection{"Unplugged", 1, kSimUnplugged},
                      FailedSelection{"SelectFault", 2, kSimInjectedFault}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The selection number survives the removal, but IsConnected and every box call report the loss.
// ConfigureMCP2200 reports failure as 0 rather than as a negative code.
TEST_F(SimLibraryTest, SelectedBoxPulledOutIsNoLongerConnectedOrReachable) {
  SelectBox(1);
  EXPECT_EQ(library.IsConnected(), 1);
  store.bus.chips.erase(store.bus.chips.begin() + 1);
  EXPECT_EQ(library.IsConnected(), 0);
  EXPECT_EQ(library.GetSelectedDevice(), 1);
  EXPECT_EQ(library.ReadEEPROM(230), kSimUnplugged);
  EXPECT_EQ(library.WriteEEPROM(230, 1), kSimUnplugged);
  EXPECT_EQ(library.SetPin(3), kSimUnplugged);
  EXPECT_EQ(library.ReadPinValue(3), kSimUnplugged);
  EXPECT_EQ(library.ConfigureMCP2200(0xE7, 19200, 0, 0, false, true, false, true), 0);
}

// Both ends of the address range and of the byte range are written. B's write leaves the same byte
// on A at 0.
TEST_F(SimLibraryTest, EepromKeepsWhatIsWrittenOnTheSelectedBoxOnly) {
  SelectBox(1);
  EXPECT_EQ(library.WriteEEPROM(0, 255), kSimOk);
  EXPECT_EQ(library.WriteEEPROM(255, 7), kSimOk);
  EXPECT_EQ(library.ReadEEPROM(0), 255);
  EXPECT_EQ(library.ReadEEPROM(255), 7);
  EXPECT_EQ(Chip(1).eeprom[255], 7);
  EXPECT_EQ(Chip(0).eeprom[255], 0);
}

// Both fields are plain ints, so the cases can pass values outside 0 to 255.
struct BadEepromCall {
  const char* name;
  std::int32_t address;
  std::int32_t value;  // -2: a read
};

class SimLibraryBadEepromCall : public SimLibraryTest,
                                public ::testing::WithParamInterface<BadEepromCall> {};

// Faults at 235 for reads and at 236 for writes sit beside the range cases. A failed read returns
// a negative value, a failed write a non-zero one.
TEST_P(SimLibraryBadEepromCall, FailsAndChangesNothing) {
  SelectBox(0);
  Chip(0).faults.insert(Fault{Fault::Kind::kRead, 235});
  Chip(0).faults.insert(Fault{Fault::Kind::kWrite, 236});
  // The snapshot is taken after the faults are added, so only the call under test is compared.
  const SimBus before = store.bus;
  const BadEepromCall& call = GetParam();
  if (call.value == -2) {
    EXPECT_LT(library.ReadEEPROM(call.address), 0);
  } else {
    EXPECT_NE(library.WriteEEPROM(call.address, call.value), 0);
  }
  EXPECT_EQ(store.bus, before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SimLibraryBadEepromCall,
    ::testing::Values(BadEepromCall{"ReadBelowZero", -1, -2}, BadEepromCall{"ReadPast255", 256, -2},
                      BadEepromCall{"ReadFault", 235, -2}, BadEepromCall{"WriteBelowZero", -1, 0},
                      BadEepromCall{"WritePast255", 256, 0},
                      BadEepromCall{"ValueAbove255", 230, 256},
                      BadEepromCall{"NegativeValue", 230, -1}, BadEepromCall{"WriteFault", 236, 1}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// A read fault at 235 leaves a read at 236 alone, and a write fault at 236 leaves a write at 235
// alone. Box B, with no faults, succeeds on both addresses.
TEST_F(SimLibraryTest, FaultsHitOnlyTheirAddressAndBox) {
  Chip(0).faults.insert(Fault{Fault::Kind::kRead, 235});
  Chip(0).faults.insert(Fault{Fault::Kind::kWrite, 236});
  SelectBox(0);
  EXPECT_EQ(library.ReadEEPROM(236), 0);
  EXPECT_EQ(library.WriteEEPROM(235, 9), kSimOk);
  ASSERT_EQ(library.SelectDevice(1), kSimOk);
  EXPECT_EQ(library.ReadEEPROM(235), 0);
  EXPECT_EQ(library.WriteEEPROM(236, 9), kSimOk);
}

// Reads follow the latch until a forced value is set for a pin. The forced value is returned as it
// is, even 2 or -7, and reset() on the optional goes back to the latch.
TEST_F(SimLibraryTest, PinsFollowTheirLatchesAndReadsCanBeForced) {
  SelectBox(0);
  EXPECT_EQ(library.SetPin(3), kSimOk);
  EXPECT_EQ(library.ReadPinValue(3), 1);
  EXPECT_EQ(library.ReadPinValue(4), 0);
  Chip(0).forcedReads[4] = 2;
  Chip(0).forcedReads[3] = -7;
  EXPECT_EQ(library.ReadPinValue(4), 2);
  EXPECT_EQ(library.ReadPinValue(3), -7);
  Chip(0).forcedReads[3].reset();
  EXPECT_EQ(library.ClearPin(3), kSimOk);
  EXPECT_EQ(library.ReadPinValue(3), 0);
  EXPECT_EQ(Chip(1).latches, 0);
}

// For an input pin, setting the latch changes nothing a read sees; only the bit in inputs does.
TEST_F(SimLibraryTest, InputPinsShowTheirOutsideLevelWhateverTheLatch) {
  SelectBox(0);
  EXPECT_EQ(library.SetPin(0), kSimOk);  // bit 0 of IOMap 11100111b: an input
  EXPECT_EQ(library.ReadPinValue(0), 0);
  Chip(0).inputs = 0x01;
  EXPECT_EQ(library.ReadPinValue(0), 1);
}

// Each call with -1, 8 or 1000 is refused, and the latches must still be 0 afterwards.
TEST_F(SimLibraryTest, PinNumbersOutsideZeroToSevenFail) {
  SelectBox(0);
  for (std::int32_t pin : {-1, 8, 1000}) {
    EXPECT_EQ(library.SetPin(pin), kSimBadArgument) << pin;
    EXPECT_EQ(library.ClearPin(pin), kSimBadArgument) << pin;
    EXPECT_EQ(library.ReadPinValue(pin), kSimBadArgument) << pin;
  }
  EXPECT_EQ(Chip(0).latches, 0);
}

// A successful configure returns 1. The latches end as 0b1110'1111: every pin takes the 0xFF
// defaults except pin 3, which keeps 1, and pin 4, which keeps 0.
TEST_F(SimLibraryTest, ConfigureStoresTheArgumentsAndKeepsTheSwitchPins) {
  Chip(0).config.defaultOutputs = 0xFF;
  Chip(0).latches = 0b0000'1001;  // pin 3 on, pin 0 set
  SelectBox(0);
  EXPECT_EQ(library.ConfigureMCP2200(0x00, 9600, 1, 0, true, false, true, false), 1);
  // The expected config is built from the same arguments plus the defaultOutputs set above, which
  // no argument decides.
  EXPECT_EQ(Chip(0).config, ConfigFromLibraryArguments(0x00, 9600, 1, 0, true, false, true, false, 0xFF));
  EXPECT_EQ(Chip(0).latches, 0b1110'1111) << "defaults everywhere but pins 3 and 4";
  EXPECT_EQ(library.ReadPinValue(3), 1);
  EXPECT_EQ(library.ReadPinValue(4), 0);
}

// The arguments are checked as the real-box library checks them, and the
// bits they do not decide are kept as it keeps them.
TEST_F(SimLibraryTest, ConfigureRefusesWhatTheRealBoxLibraryRefuses) {
  // The refused values are a baud of 0, a negative baud, 100 and 20000000, an rxLed of 3, and a
  // txLed of -1 or 7. Each call must return 0.
  SelectBox(0);
  const SimBus before = store.bus;
  struct Invalid {
    std::int32_t baud, rxLed, txLed;
  };
  for (const Invalid& c : {Invalid{0, 0, 0}, Invalid{-9600, 0, 0}, Invalid{100, 0, 0}, Invalid{20000000, 0, 0},
                           Invalid{19200, 3, 0}, Invalid{19200, 0, -1}, Invalid{19200, 0, 7}}) {
    EXPECT_EQ(library.ConfigureMCP2200(0xE7, c.baud, c.rxLed, c.txLed, false, true, false, true), 0)
        << c.baud << " " << c.rxLed << " " << c.txLed;
    // The chips are checked after every single call, so a change made by any one refusal is
    // caught.
    EXPECT_EQ(store.bus.chips, before.chips);
  }
}

// Bits already in altPins and altOptions survive. These arguments add 0x40, 0x08 and 0x04 to
// altPins and 0x02 and 0x80 to altOptions.
TEST_F(SimLibraryTest, ConfigureSetsTheToggleOptionsAndKeepsTheOtherBits) {
  Chip(0).config.altPins = 0x11;     // bits no argument decides
  Chip(0).config.altOptions = 0x20;  // the LED blink speed
  SelectBox(0);
  EXPECT_EQ(library.ConfigureMCP2200(0xE7, 9600, 2, 1, false, true, false, true), 1);
  EXPECT_EQ(Chip(0).config.altPins, 0x11 | 0x40 | 0x08 | 0x04);
  EXPECT_EQ(Chip(0).config.altOptions, 0x20 | 0x02 | 0x80);
  EXPECT_EQ(Chip(0).config.baudDivisor, 1249);
}

// Configure returns 0 both before any enumeration and when the box has a configure fault, and the
// fault leaves the bus unchanged.
TEST_F(SimLibraryTest, ConfigureFailsWithZeroAndChangesNothing) {
  EXPECT_EQ(library.ConfigureMCP2200(0xE7, 19200, 0, 0, false, true, false, true), 0);
  Chip(0).faults.insert(Fault{Fault::Kind::kConfigure});
  SelectBox(0);
  const SimBus before = store.bus;
  EXPECT_EQ(library.ConfigureMCP2200(0x00, 9600, 0, 0, false, true, false, true), 0);
  EXPECT_EQ(store.bus, before);
}

// The alias-record and switching helpers run through SimLibrary as through the real library. The
// blanks in the written alias do not come back when it is read.
TEST_F(SimLibraryTest, TheProgramsRecordAndSwitchOperationsWorkOnIt) {
  SelectBox(2);
  ASSERT_EQ(WriteAliasRecord(library, u" Büro KL3 "), 0);
  const AliasReadResult record = ReadAliasRecord(library);
  EXPECT_TRUE(record.valid);
  EXPECT_EQ(record.alias, u"BüroKL3");
  SwitchOn(library);
  EXPECT_TRUE(IsSwitchedOn(library));
  EXPECT_EQ(InvalidateAliasRecord(library), 0);
  EXPECT_FALSE(ReadAliasRecord(library).valid);
}

// A second library on the same store and clock sees the same chips but keeps its own numbering and
// selection. Pin 3 set through it shows only once this library selects box 1 too.
TEST_F(SimLibraryTest, TwoLibrariesShareTheBusButNotTheirSelection) {
  SimLibrary window(store, clock);
  window.InitMCP2200(kKelvoVendorId, kKelvoProductId);
  ASSERT_EQ(window.SelectDevice(1), kSimOk);
  SelectBox(0);
  EXPECT_EQ(window.SetPin(3), kSimOk);
  EXPECT_EQ(library.ReadPinValue(3), 0);
  ASSERT_EQ(library.SelectDevice(1), kSimOk);
  EXPECT_EQ(library.ReadPinValue(3), 1);
  EXPECT_EQ(window.GetSelectedDevice(), 1);
}

// The reset at 1000 ms empties the bus, so A is added again, and times are counted from the reset:
// 1003 gives 3, and a further 5009 gives 5012. Arguments are journaled as decimal integers, so
// 0xE7 appears as 231 and the booleans as 0 and 1.
TEST_F(SimLibraryTest, JournalHoldsEveryCallWithItsTimeSinceTheReset) {
  clock.Advance(1000);
  ASSERT_TRUE(store.Reset(clock.NowMs()).Ok());
  AddBox(store.bus, u"A");
  clock.Advance(3);
  Enumerate();
  library.IsConnected();
  clock.Advance(5009);
  library.GetNoOfDevices();
  library.SelectDevice(0);
  library.SetPin(3);
  library.ReadEEPROM(300);
  library.WriteEEPROM(230, 66);
  library.GetSelectedDevice();
  library.ConfigureMCP2200(0xE7, 19200, 0, 0, false, true, false, true);
  EXPECT_EQ(store.journal, (std::vector<std::string>{
                               "3 InitMCP2200(1240, 223) = 0",
                               "3 IsConnected() = 0",
                               "5012 GetNoOfDevices() = 1",
                               "5012 SelectDevice(0) = 0",
                               "5012 SetPin(3) = 0",
                               "5012 ReadEEPROM(300) = -5",
                               "5012 WriteEEPROM(230, 66) = 0",
                               "5012 GetSelectedDevice() = 0",
                               "5012 ConfigureMCP2200(231, 19200, 0, 0, 0, 1, 0, 1) = 1",
                           }));
}

// While store.failure is set, every call fails and LastStoreError returns the message. Clearing it
// does not revive the count; only a new enumeration does.
TEST_F(SimLibraryTest, BrokenStoreFailsTheCallsAndSaysWhy) {
  SelectBox(0);
  store.failure = "Busdatei /x/bus ist beschädigt, Zeile 2: ...";
  EXPECT_EQ(library.InitMCP2200(kKelvoVendorId, kKelvoProductId), 0);
  EXPECT_EQ(library.GetNoOfDevices(), kSimBusUnavailable);
  EXPECT_EQ(library.SelectDevice(0), kSimBusUnavailable);
  EXPECT_EQ(library.IsConnected(), 0);
  EXPECT_EQ(library.LastStoreError(), store.failure);
  store.failure.clear();
  EXPECT_EQ(library.GetNoOfDevices(), kSimBusUnavailable)
      << "the enumeration it tells of failed: that is no count of 0, which would say every box is gone";
  // The error reflects only the latest call, which read the store without trouble.
  EXPECT_EQ(library.LastStoreError(), "");
  Enumerate();
  EXPECT_EQ(library.GetNoOfDevices(), 3);
}

// The identity extension: the selected box's serial, by the buffer contract.
TEST_F(SimLibraryTest, TellsTheSelectedBoxsSerialOnlyWhileItIsOnTheBus) {
  // The result is the length of the serial. A box's own serial, such as "Rig-7", replaces the SIM-
  // number it was given. With no selection, an unplugged box or an unreadable store, the result is
  // SIMPLEIO_NO_DEVICE_ID and buffer[0] is NUL.
  Chip(2).serial = "Rig-7";
  char buffer[16];
  EXPECT_EQ(library.GetSelectedDeviceId(buffer, sizeof buffer), SIMPLEIO_NO_DEVICE_ID) << "nothing selected";
  EXPECT_EQ(buffer[0], '\0');

  SelectBox(1);
  ASSERT_EQ(library.GetSelectedDeviceId(buffer, sizeof buffer), 10);
  EXPECT_STREQ(buffer, "SIM-000002");
  SelectBox(2);
  ASSERT_EQ(library.GetSelectedDeviceId(buffer, sizeof buffer), 5);
  EXPECT_STREQ(buffer, "Rig-7");

  // This removes C, which is selected.
  store.bus.chips.pop_back();
  EXPECT_EQ(library.GetSelectedDeviceId(buffer, sizeof buffer), SIMPLEIO_NO_DEVICE_ID) << "unplugged";
  EXPECT_EQ(buffer[0], '\0');
  SelectBox(0);
  store.failure = "gesperrt";
  EXPECT_EQ(library.GetSelectedDeviceId(buffer, sizeof buffer), SIMPLEIO_NO_DEVICE_ID) << "bus unreadable";
}

// The contents are compared as exactly size bytes, embedded NULs included.
struct BufferCase {
  std::int32_t size;
  std::int32_t result;
  const char* contents;  // what the buffer holds before the first untouched byte
};

class SimLibraryIdBuffer : public SimLibraryTest, public ::testing::WithParamInterface<BufferCase> {};

// The library writes at most `size` bytes, always with the NUL.
TEST_P(SimLibraryIdBuffer, NeverWritesBeyondTheGivenSize) {
  SelectBox(0);
  std::string buffer(32, '#');
  const std::int32_t size = GetParam().size;
  EXPECT_EQ(library.GetSelectedDeviceId(size > 0 ? buffer.data() : nullptr, size), GetParam().result);
  // The length constructor also takes the literal's terminator. For size 11, "SIM-000001" yields
  // ten letters plus a NUL; for size 1, "" yields a lone NUL.
  const std::string written(GetParam().contents, size > 0 ? static_cast<std::size_t>(size) : 0);
  EXPECT_EQ(buffer.substr(0, written.size()), written);
  EXPECT_EQ(buffer.substr(written.size()), std::string(32 - written.size(), '#'));
}

// Ten bytes are one too few for the ten-letter serial and its NUL, so sizes 1 and 10 write just a
// leading NUL.
INSTANTIATE_TEST_SUITE_P(Sizes, SimLibraryIdBuffer,
                         ::testing::Values(BufferCase{0, SIMPLEIO_DEVICE_ID_TOO_LONG, ""},
                                           BufferCase{1, SIMPLEIO_DEVICE_ID_TOO_LONG, ""},
                                           BufferCase{10, SIMPLEIO_DEVICE_ID_TOO_LONG, "\0#########"},
                                           BufferCase{11, 10, "SIM-000001"},
                                           BufferCase{12, 10, "SIM-000001\0#"}));

// The buffer size is journaled, not the buffer contents. A size of 4 is too small for the
// ten-letter serial, so it is journaled with the too-long result, -2.
TEST_F(SimLibraryTest, JournalsTheIdentityCallAsEveryCall) {
  SelectBox(0);
  // Clearing the journal drops the enumeration and selection made by SelectBox.
  store.journal.clear();
  clock.Advance(7);
  char buffer[4];
  library.GetSelectedDeviceId(buffer, sizeof buffer);
  char wide[64];
  library.GetSelectedDeviceId(wide, sizeof wide);
  EXPECT_EQ(store.journal, (std::vector<std::string>{"7 GetSelectedDeviceId(4) = -2",
                                                      "7 GetSelectedDeviceId(64) = 10"}));
}

}  // namespace
}  // namespace kelvo::sim
