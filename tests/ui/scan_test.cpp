/*
 * Checks scanning for boxes: at opening, on the HID-Init button and on device changes. It asserts
 * the list rows, the log lines, the status label, the alias edit and the exact order of library
 * calls. Boxes are simulated in store.bus; AddBoxes appends boxes by alias, SetOn sets a box's
 * state and FailSelection makes one box refuse selection. io records each library call as
 * "Name(args) = result", which CallsOf filters by name.
 */
#include "tests/ui/window_fixture.h"

namespace kelvo::ui::testing {
namespace {

class ScanTest : public WindowTest {};

// With no box, the log gets only the separator and the count line, no row is current (-1), and the
// label and edit keep their design captions.
TEST_P(ScanTest, NoBoxGivesTheTwoScanLinesAnEmptyListAndTheUnknownState) {
  Open();
  EXPECT_EQ(Log(), (Lines{u"-----------------------------------", u"0 Kelvo-USB Type-C gefunden"}));
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(CurrentRow(), -1);
  EXPECT_EQ(Text("Label_Status"), u"???");
  EXPECT_EQ(Text("Edit_Alias"), u"Alias");
}

// The invalid box comes first, so it is port 0. Its row and its log line use different wording;
// row 0 becomes current and is the only one selected.
TEST_P(ScanTest, TwoBoxesTheFirstInvalidGiveTheRowsAndLogOfTheExample) {
  sim::AddBoxWithInvalidRecord(store.bus);
  AddBoxes({u"Büro-KL3"});
  Open();
  EXPECT_EQ(Rows(), (Lines{u"Port 0: ungültiger Alias", u"Port 1: Büro-KL3"}));
  EXPECT_EQ(Log(), (Lines{u"-----------------------------------", u"2 Kelvo-USB Type-C gefunden",
                          u"* auf Port 0: ungültiger Alias / fremdes USB-Gerät",
                          u"* auf Port 1: KL-USB mit Alias-Name = Büro-KL3",
                          u"selektiertes USB-Device 0: aktueller Status: OFF"}));
  EXPECT_EQ(CurrentRow(), 0);
  EXPECT_EQ(SelectedRows(), std::vector<int>{0});
  EXPECT_EQ(Text("Label_Status"), u"OFF");
}

// The exact sequence for one box: init, a connection check before selection, the device count,
// selection, then 22 reads from address 230 to 251. Only the first and last read return 'A',
// written as its code, for example "ReadEEPROM(230) = 65"; the others return 0. Selection and the
// pin read follow, and pin value 1 makes the label ON.
TEST_P(ScanTest, OneBoxIsScannedWithTheseLibraryCallsInThisOrder) {
  AddBoxes({u"A"});
  SetOn(0, true);
  Open();
  Calls expected{"InitMCP2200(1240, 223) = 0", "IsConnected() = 0", "GetNoOfDevices() = 1",
                 "SelectDevice(0) = 0", "IsConnected() = 1"};
  for (int address = 230; address <= 251; ++address) {
    const int value = address == 230 ? 'A' : address == 251 ? 'A' : 0;
    expected.push_back("ReadEEPROM(" + std::to_string(address) + ") = " + std::to_string(value));
  }
  for (const char* call : {"SelectDevice(0) = 0", "SelectDevice(0) = 0", "GetSelectedDevice() = 0",
                           "IsConnected() = 1", "ReadPinValue(3) = 1", "IsConnected() = 1"}) {
    expected.emplace_back(call);
  }
  EXPECT_EQ(io.Calls(), expected);
  EXPECT_EQ(Text("Label_Status"), u"ON");
}

// Box 1 cannot be selected, so it gets no row and no log line: row 1 is port 2, and Log()[3]
// follows the port 0 line. Picking row 1 selects device 2, and EIN switches box 2, not box 1.
TEST_P(ScanTest, ABoxThatCannotBeSelectedLeavesNoRowAndLaterRowsKeepTheirBoxes) {
  AddBoxes({u"A", u"B", u"C"});
  FailSelection(1);
  Open();
  EXPECT_EQ(Rows(), (Lines{u"Port 0: A", u"Port 2: C"}));
  EXPECT_EQ(Log()[3], u"* auf Port 2: KL-USB mit Alias-Name = C");
  io.ClearCalls();
  driver->PickRow("ListBox1", 1);
  EXPECT_EQ(CallsOf("SelectDevice"), Calls{"SelectDevice(2) = 0"});
  EXPECT_EQ(Log().back(), u"selektiertes USB-Device 2: aktueller Status: OFF");
  driver->Click("Button_Ein");
  EXPECT_TRUE(IsOn(2));
  EXPECT_FALSE(IsOn(1));
}

// Picking a row sets the edit to that row's alias alone.
TEST_P(ScanTest, PickingARowShowsThatBoxsStateAndItsAliasAlone) {
  AddBoxes({u"A", u"Büro-KL3"});
  SetOn(1, true);
  Open();
  driver->PickRow("ListBox1", 1);
  EXPECT_EQ(Text("Label_Status"), u"ON");
  EXPECT_EQ(Text("Edit_Alias"), u"Büro-KL3");
  EXPECT_EQ(Log().back(), u"selektiertes USB-Device 1: aktueller Status: ON");
}

// A row whose record is invalid leaves the alias edit empty.
TEST_P(ScanTest, ARowWithAnInvalidRecordLeavesTheAliasFieldEmpty) {
  AddBoxes({u"A"});
  sim::AddBoxWithInvalidRecord(store.bus);
  Open();
  driver->PickRow("ListBox1", 1);
  EXPECT_EQ(Text("Edit_Alias"), u"");
}

// Removing the chip behind row 1 makes the next pick fail. The log gets the error and its result
// code, and the label keeps the last state read.
TEST_P(ScanTest, ARowWhoseBoxWasUnpluggedLogsTheSelectionErrorAndKeepsTheState) {
  AddBoxes({u"A", u"B"});
  SetOn(1, true);
  Open();
  driver->PickRow("ListBox1", 1);
  store.bus.chips.erase(store.bus.chips.begin() + 1);
  driver->PickRow("ListBox1", 1);
  EXPECT_EQ(Log().back(), u"Fehler beim Selektieren, iResult = -2");
  EXPECT_EQ(Text("Label_Status"), u"ON");
}

// The rescan rebuilds the log: separator, count, two port lines and one selection line make 5, so
// the typed note is gone and row 0 is current.
TEST_P(ScanTest, ARescanMakesRowZeroCurrentAgainAndClearsWhatWasTyped) {
  AddBoxes({u"A", u"B"});
  Open();
  driver->PickRow("ListBox1", 1);
  driver->ClickAfterText("Memo1");
  driver->Type(u"notiz");
  driver->Click("Button_HIDInit");
  EXPECT_EQ(CurrentRow(), 0);
  EXPECT_EQ(Log().size(), 5u);
  EXPECT_EQ(Log().back(), u"selektiertes USB-Device 0: aktueller Status: OFF");
}

// With the last box gone the list empties, the log holds only the two scan lines, and the label
// keeps ON.
TEST_P(ScanTest, UnpluggingTheLastBoxEmptiesTheListAndKeepsTheLastState) {
  AddBoxes({u"A"});
  SetOn(0, true);
  Open();
  store.bus.chips.clear();
  driver->DeviceChange(toolkit::DeviceChangeKind::kRemoved);
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(Text("Label_Status"), u"ON");
  EXPECT_EQ(Log(), (Lines{u"-----------------------------------", u"0 Kelvo-USB Type-C gefunden"}));
}

// A device change kind and whether it must trigger a rescan.
struct DeviceChangeCase {
  toolkit::DeviceChangeKind kind;
  bool rescans;
};

class DeviceChangeTest : public WindowCaseTest<DeviceChangeCase> {};

// The box is added after opening, so only a rescan lists it; the opening scan accounts for the
// first of the expected scans.
TEST_P(DeviceChangeTest, OnlyArrivalAndRemovalRescan) {
  Open();
  AddBoxes({u"Neu"});
  driver->DeviceChange(GetCase().kind);
  EXPECT_EQ(Scans(), GetCase().rescans ? 2u : 1u);
  EXPECT_EQ(Rows(), GetCase().rescans ? Lines{u"Port 0: Neu"} : Lines{});
}

INSTANTIATE_WINDOW_TESTS(ScanTest);
// Arrival and removal rescan; any other kind does not.
INSTANTIATE_WINDOW_CASES(Kinds, DeviceChangeTest,
                         DeviceChangeCase{toolkit::DeviceChangeKind::kArrived, true},
                         DeviceChangeCase{toolkit::DeviceChangeKind::kRemoved, true},
                         DeviceChangeCase{toolkit::DeviceChangeKind::kOther, false});

}  // namespace
}  // namespace kelvo::ui::testing
