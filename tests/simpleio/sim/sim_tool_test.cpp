// The bus tool's commands and its wrong uses, on a bus in memory.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "device/alias_record.h"
#include "simpleio/sim/sim_library.h"
#include "simpleio/sim/sim_tool.h"
#include "testing/virtual_clock.h"

namespace kelvo::sim {
namespace {

using Args = std::vector<std::string>;

// Runs the tool's command function on the same store and clock as a library, so changes made by
// the tool can be checked the way the program would see them.
class SimToolTest : public ::testing::Test {
 protected:
  struct Outcome {
    int exitCode;
    std::string out;
    std::string err;
  };

  // Output and errors are captured separately, so each test can insist that a stream stays empty.
  Outcome Run(const Args& args) {
    std::ostringstream out;
    std::ostringstream err;
    const int code = RunSimTool(args, store, clock, out, err);
    return {code, out.str(), err.str()};
  }
  // Runs a command that must succeed and returns what it printed.
  std::string Ok(const Args& args) {
    const Outcome outcome = Run(args);
    EXPECT_EQ(outcome.exitCode, kToolDone) << args[0] << ": " << outcome.err;
    EXPECT_EQ(outcome.err, "") << args[0];
    return outcome.out;
  }
  // What the program would see of box `index` through the library.
  SimLibrary& SelectedThroughLibrary(DeviceIndex index, std::int32_t expectedSelection = kSimOk) {
    // It enumerates on every call, so boxes added by the tool since the last call are counted.
    library.InitMCP2200(kKelvoVendorId, kKelvoProductId);
    EXPECT_EQ(library.SelectDevice(index), expectedSelection);
    return library;
  }

  MemoryBusStore store;
  VirtualClock clock;
  SimLibrary library{store, clock};
};

// The eeprom dump shows the alias in ISO-8859-1, with 'ü' as the single byte 252 and zeros after
// it. An add with no alias leaves all 22 bytes 0. A twenty-character alias with 'ÿ' is still
// accepted.
TEST_F(SimToolTest, AddPrintsTheNewIndexAndStoresTheAliasAsIso8859_1) {
  EXPECT_EQ(Ok({"add", "Büro-KL3"}), "0\n");
  EXPECT_EQ(Ok({"add"}), "1\n");
  EXPECT_EQ(Ok({"add", "ÿ20-Zeichen-Alias-xy"}), "2\n");
  EXPECT_EQ(Ok({"eeprom", "0"}),
            "66 252 114 111 45 75 76 51 0 0 0 0 0 0 0 0 0 0 0 0 3 22\n");
  EXPECT_EQ(Ok({"eeprom", "1"}), "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n");
  const AliasReadResult record = ReadAliasRecord(SelectedThroughLibrary(2));
  EXPECT_TRUE(record.valid);
  EXPECT_EQ(record.alias, u"ÿ20-Zeichen-Alias-xy");
  EXPECT_EQ(store.bus.chips[0].config, ChipConfig{});
}

TEST_F(SimToolTest, AddInvalidGivesARecordThatDoesNotValidate) {
  EXPECT_EQ(Ok({"add", "--invalid"}), "0\n");
  EXPECT_FALSE(ReadAliasRecord(SelectedThroughLibrary(0)).valid);
}

// After box 1 is removed, C moves up to 1 and the next add gets index 2; 67 is the byte for 'C'.
TEST_F(SimToolTest, RemoveLetsTheBoxesBehindMoveUp) {
  for (const char* alias : {"A", "B", "C"}) Ok({"add", alias});
  Ok({"remove", "1"});
  EXPECT_EQ(Ok({"add", "D"}), "2\n");
  EXPECT_EQ(Ok({"eeprom", "1"}).substr(0, 3), "67 ") << "C is box 1 now";
}

// The pins command prints what reads of pins 3 and 4 return. The value "-" removes a forced value,
// so pin 3 returns to its latch value 1. The lowest int32 is accepted as a forced value.
TEST_F(SimToolTest, PinsShowWhatTheReadsReturnAndSetForcesThem) {
  Ok({"add", "x"});
  EXPECT_EQ(Ok({"pins", "0"}), "0 0\n");
  SelectedThroughLibrary(0).SetPin(3);
  EXPECT_EQ(Ok({"pins", "0"}), "1 0\n");
  Ok({"set", "0", "pin3=2", "pin4=-1"});
  EXPECT_EQ(Ok({"pins", "0"}), "2 -1\n");
  EXPECT_EQ(library.ReadPinValue(3), 2);
  Ok({"set", "0", "pin3=-"});
  EXPECT_EQ(Ok({"pins", "0"}), "1 -1\n");
  Ok({"set", "0", "pin4=-2147483648"});
  EXPECT_EQ(library.ReadPinValue(4), -2147483648);
}

TEST_F(SimToolTest, InputSetsTheOutsideLevelOfAnInputPin) {
  Ok({"add", "x"});
  Ok({"input", "0", "0", "1"});
  EXPECT_EQ(SelectedThroughLibrary(0).ReadPinValue(0), 1);
  Ok({"input", "0", "0", "0"});
  EXPECT_EQ(library.ReadPinValue(0), 0);
}

// A write at 250 is enough to make the alias record fail validation.
TEST_F(SimToolTest, EepromWritesOneByte) {
  Ok({"add", "A"});
  Ok({"eeprom", "0", "250", "170"});
  EXPECT_EQ(store.bus.chips[0].eeprom[250], 170);
  EXPECT_FALSE(ReadAliasRecord(SelectedThroughLibrary(0)).valid);
  Ok({"eeprom", "0", "0", "255"});
  EXPECT_EQ(library.ReadEEPROM(0), 255);
}

// The predicate returns true when the call hit by the fault failed.
struct FaultCase {
  const char* name;
  const char* fault;
  std::function<bool(SimLibrary&)> failed;  // on box 0, selected when it can be
};

class SimToolFaults : public SimToolTest, public ::testing::WithParamInterface<FaultCase> {};

// The selection is attempted but not asserted, because the select fault makes it fail. After heal,
// box 0 is selected again before the predicate is checked once more.
TEST_P(SimToolFaults, MakeTheirCallFailUntilHealed) {
  Ok({"add", "A"});
  Ok({"add", "B"});
  Ok({"fail", "0", GetParam().fault});
  library.InitMCP2200(kKelvoVendorId, kKelvoProductId);
  library.SelectDevice(0);
  EXPECT_TRUE(GetParam().failed(library));
  Ok({"heal", "0"});
  EXPECT_EQ(SelectedThroughLibrary(0).GetSelectedDevice(), 0);
  EXPECT_FALSE(GetParam().failed(library));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SimToolFaults,
    ::testing::Values(
        FaultCase{"Select", "select", [](SimLibrary& l) { return l.SelectDevice(0) != 0; }},
        FaultCase{"Read", "read:231", [](SimLibrary& l) { return l.ReadEEPROM(231) < 0; }},
        FaultCase{"Write", "write:250", [](SimLibrary& l) { return l.WriteEEPROM(250, 1) != 0; }},
        FaultCase{"Configure", "configure",
                  [](SimLibrary& l) { return l.ConfigureMCP2200(0xE7, 19200, 0, 0, false, true, false, true) == 0; }}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The faults are compared as a set, so only the matching read fault may be gone.
TEST_F(SimToolTest, HealWithAFaultLiftsOnlyThatOne) {
  Ok({"add", "A"});
  Ok({"fail", "0", "read:230"});
  Ok({"fail", "0", "write:230"});
  Ok({"heal", "0", "read:230"});
  EXPECT_EQ(store.bus.chips[0].faults, (std::set<Fault>{Fault{Fault::Kind::kWrite, 230}}));
}

// The reset empties the journal and the chips and stores 107 (7 + 100) as the reset time. It keeps
// nextId, so serials are not handed out again. The library still counts 1 because its numbering
// holds until it enumerates again.
TEST_F(SimToolTest, JournalPrintsTheLibraryCallsAndResetEmptiesEverything) {
  Ok({"add", "A"});
  clock.Advance(7);
  library.InitMCP2200(kKelvoVendorId, kKelvoProductId);
  library.GetNoOfDevices();
  EXPECT_EQ(Ok({"journal"}), "7 InitMCP2200(1240, 223) = 0\n7 GetNoOfDevices() = 1\n");
  const std::uint64_t nextId = store.bus.nextId;
  clock.Advance(100);
  Ok({"reset"});
  EXPECT_EQ(Ok({"journal"}), "");
  EXPECT_TRUE(store.bus.chips.empty());
  EXPECT_EQ(store.bus.resetTimeMs, 107u);
  EXPECT_EQ(store.bus.nextId, nextId);
  clock.Advance(3);
  library.GetNoOfDevices();
  EXPECT_EQ(Ok({"journal"}), "3 GetNoOfDevices() = 1\n");
}

// Five lines are expected: a header, one row per box, and a note on forced values. A forced value
// is marked with '*'.
TEST_F(SimToolTest, ListShowsEachBoxAsTheProgramWouldWithPinsAndFaults) {
  Ok({"add", "Büro-KL3"});
  Ok({"add", "--invalid"});
  Ok({"add", "Lager"});
  Ok({"fail", "2", "read:233"});
  Ok({"set", "0", "pin3=2"});
  std::istringstream table(Ok({"list"}));
  std::vector<std::string> lines;
  for (std::string line; std::getline(table, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 5u) << "header, three boxes, the note on forced values";
  EXPECT_EQ(lines[1].rfind("0 ", 0), 0u);
  EXPECT_NE(lines[1].find("Büro-KL3"), std::string::npos);
  EXPECT_NE(lines[1].find(" 2* "), std::string::npos);
  EXPECT_NE(lines[2].find("ungültiger Alias"), std::string::npos);
  EXPECT_NE(lines[3].find("ungültiger Alias"), std::string::npos) << "a read fault spoils the alias";
  EXPECT_NE(lines[3].find("read:233"), std::string::npos);
  EXPECT_NE(lines[3].find("IOMap 11100111b"), std::string::npos);
  EXPECT_NE(lines[0].find("Seriennummer"), std::string::npos);
  for (std::size_t box = 0; box < 3; ++box) {
    EXPECT_NE(lines[box + 1].find(" " + store.bus.chips[box].serial + " "), std::string::npos) << box;
  }
}

// Each box added gets a serial of its own, kept in the bus; one that was
// removed is not given again, also not after a reset.
TEST_F(SimToolTest, AddGivesEveryNewBoxASerialNeverGivenBefore) {
  // A, B, C and D get serials 1 to 4 in turn, even though B was removed and a reset came before D.
  Ok({"add", "A"});
  Ok({"add", "B"});
  Ok({"remove", "1"});
  Ok({"add", "C"});
  Ok({"reset"});
  Ok({"add", "D"});
  ASSERT_EQ(store.bus.chips.size(), 1u);
  EXPECT_EQ(store.bus.chips[0].serial, "SIM-000004");
  EXPECT_NE(Ok({"list"}).find("SIM-000004"), std::string::npos);
}

TEST_F(SimToolTest, HelpGoesToStandardOutput) {
  const Outcome outcome = Run({"--help"});
  EXPECT_EQ(outcome.exitCode, kToolDone);
  EXPECT_NE(outcome.out.find("simpleio-sim"), std::string::npos);
}

class SimToolWrongUse : public SimToolTest, public ::testing::WithParamInterface<Args> {};

// A wrong use prints only to standard error and changes neither the bus nor the journal. The cases
// include an alias of 21 characters, characters outside ISO-8859-1 or outside valid UTF-8, a
// leading zero, a number too large for its type, and a pin named twice.
TEST_P(SimToolWrongUse, SaysWhyAndLeavesTheBusAlone) {
  Ok({"add", "A"});
  Ok({"add", "B"});
  store.journal = {"0 IsConnected() = 0"};
  const SimBus before = store.bus;
  const Outcome outcome = Run(GetParam());
  EXPECT_EQ(outcome.exitCode, kToolWrongUse);
  EXPECT_NE(outcome.err, "");
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(store.bus, before);
  EXPECT_EQ(store.journal, std::vector<std::string>{"0 IsConnected() = 0"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SimToolWrongUse,
    ::testing::Values(
        Args{}, Args{"bogus"}, Args{"reset", "now"}, Args{"list", "0"},
        Args{"add", "Ein Alias mit 21 Zchn"}, Args{"add", "€"}, Args{"add", "\xff"}, Args{"add", "a", "b"},
        Args{"remove"}, Args{"remove", "2"}, Args{"remove", "-1"}, Args{"remove", "01"}, Args{"remove", "x"},
        Args{"pins", "2"}, Args{"pins", "99999999999999999999"},
        Args{"set", "0"}, Args{"set", "2", "pin3=1"}, Args{"set", "0", "pin3="}, Args{"set", "0", "pin3=x"},
        Args{"set", "0", "pin8=1"}, Args{"set", "0", "pin3=2147483648"}, Args{"set", "0", "pin3=1", "pin3=0"},
        Args{"set", "0", "pin3=1", "p4=0"},
        Args{"input", "0", "8", "1"}, Args{"input", "0", "0", "2"}, Args{"input", "5", "0", "1"},
        Args{"eeprom", "0", "256", "1"}, Args{"eeprom", "0", "250", "256"}, Args{"eeprom", "0", "250"},
        Args{"eeprom", "3"}, Args{"eeprom", "3", "250", "1"},
        Args{"fail", "0"}, Args{"fail", "0", "explode"}, Args{"fail", "0", "read:256"}, Args{"fail", "0", "read:"},
        Args{"fail", "2", "select"}, Args{"heal", "0", "nonsense"}, Args{"heal", "2"},
        Args{"journal", "all"}));

// Each command ends with kToolBusFailed, and its error output contains the store's message.
TEST_F(SimToolTest, BrokenStoreEndsWithItsMessage) {
  store.failure = "Busdatei /x/bus ist beschädigt, Zeile 1: ...";
  for (const Args& args : {Args{"list"}, Args{"add"}, Args{"journal"}, Args{"reset"}}) {
    const Outcome outcome = Run(args);
    EXPECT_EQ(outcome.exitCode, kToolBusFailed) << args[0];
    EXPECT_NE(outcome.err.find(store.failure), std::string::npos) << args[0];
  }
}

}  // namespace
}  // namespace kelvo::sim
