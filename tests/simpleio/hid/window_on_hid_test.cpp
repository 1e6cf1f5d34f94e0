// The program's main window, unchanged, on our SimpleIO-UM over emulated
// chips: scan, switching, SET Alias, invalidation and Config as they land in
// the chips.
#include <gtest/gtest.h>

#include <memory>

#include "tests/simpleio/hid/emulated_boxes.h"
#include "simpleio/hid/hid_result_codes.h"
#include "toolkit/application.h"
#include "testing/headless/headless_backend.h"
#include "testing/virtual_clock.h"
#include "ui/main_window.h"

namespace kelvo::hid {
namespace {

using testing::ChipWithAlias;
using Lines = std::vector<std::u16string>;

// Runs the real main window on a headless screen over the emulated boxes, looking up controls by
// name; boxes must be added before Open, because showing the window scans them.
class WindowOnHid : public testing::EmulatedBoxes {
 protected:
  void Open() {
    form = ui::CreateMainWindow(app, io, u"V2.4");
    form->Show();
  }
  // The latches are set before the box is added, so the window's first scan already sees that
  // state.
  EmulatedBox& AddBox(std::u16string_view alias, std::uint8_t latches = 0) {
    sim::SimChip chip = ChipWithAlias(alias);
    chip.latches = latches;
    return EmulatedBoxes::AddBox(chip);
  }
  const Lines& Log() const { return screen.Native("Memo1").lines; }
  const Lines& Rows() const { return screen.Native("ListBox1").rows; }
  const std::u16string& Text(const char* control) const { return screen.Native(control).text; }
  // Searches every snapshot in the memo's history, because a later rescan can replace the lines a
  // step logged.
  bool Logged(std::u16string_view line) const {
    for (const auto& snapshot : screen.Native("Memo1").linesHistory) {
      for (const std::u16string& logged : snapshot.lines) {
        if (logged == line) return true;
      }
    }
    return false;
  }
  // On means bit 0x08 set and bit 0x10 clear; for example, latches 0x18 masks to 0x18 and counts
  // as not on.
  bool IsOn(int box) { return (Box(box).chip().latches & 0x18) == 0x08; }
  // The typed text ends in "\r", which confirms the entry.
  void EnterAlias(std::u16string_view typed) {
    screen.ClickMenu("AliasNamen1");
    screen.Type(typed);
  }

  VirtualClock clock;
  toolkit::headless::HeadlessBackend screen{clock};
  toolkit::Application app{screen, clock};
  std::unique_ptr<ui::TForm1> form;
};

TEST_F(WindowOnHid, ScanListsTheBoxesAndTheStateOfTheFirst) {
  sim::SimChip invalid = ChipWithAlias(u"kaputt");
  // Setting EEPROM byte 250 to 0xAA makes the record invalid, so its row shows "ungültiger Alias".
  invalid.eeprom[250] = 0xAA;
  EmulatedBoxes::AddBox(invalid);
  AddBox(u"Büro-KL3");
  Box(0).chip().latches = 0x08;
  Open();
  EXPECT_EQ(Rows(), (Lines{u"Port 0: ungültiger Alias", u"Port 1: Büro-KL3"}));
  EXPECT_EQ(Log(), (Lines{u"-----------------------------------", u"2 Kelvo-USB Type-C gefunden",
                          u"* auf Port 0: ungültiger Alias / fremdes USB-Gerät",
                          u"* auf Port 1: KL-USB mit Alias-Name = Büro-KL3",
                          u"selektiertes USB-Device 0: aktueller Status: ON"}));
  EXPECT_EQ(Text("Label_Status"), u"ON");
}

TEST_F(WindowOnHid, BoxThisUserMayNotOpenGetsNoRow) {
  AddBox(u"A");
  // The denied box gets no row, but the rows keep device indices, so C still shows as Port 2.
  AddBox(u"B").permissionDenied = true;
  AddBox(u"C");
  Open();
  EXPECT_EQ(Rows(), (Lines{u"Port 0: A", u"Port 2: C"}));
}

TEST_F(WindowOnHid, EinAndAusSwitchTheRowsBox) {
  AddBox(u"A");
  // B starts with latch 0x10 set, so IsOn(1) after Ein also checks that Ein cleared that bit.
  AddBox(u"B", 0x10);
  Open();
  screen.PickRow("ListBox1", 1);
  screen.Click("Button_Ein");
  EXPECT_TRUE(IsOn(1));
  EXPECT_FALSE(IsOn(0));
  EXPECT_EQ(Log().back(), u"selektiertes USB-Device 1: aktueller Status: ON");
  screen.Click("Button_Aus");
  EXPECT_EQ(Box(1).chip().latches & 0x18, 0x00);
  EXPECT_EQ(Text("Label_Status"), u"OFF");
}

TEST_F(WindowOnHid, AlleEinAndAlleAusSwitchEveryBox) {
  AddBox(u"A");
  AddBox(u"B");
  AddBox(u"C");
  Open();
  screen.Click("Button_Ein_alle");
  EXPECT_TRUE(IsOn(0) && IsOn(1) && IsOn(2));
  screen.Click("Button_Aus_alle");
  EXPECT_FALSE(IsOn(0) || IsOn(1) || IsOn(2));
}

TEST_F(WindowOnHid, SetAliasWritesTheRecordAndTheScanShowsIt) {
  AddBox(u"A");
  AddBox(u"B");
  Open();
  screen.PickRow("ListBox1", 1);
  EnterAlias(u"Büro-KL3\r");
  EXPECT_TRUE(Logged(u"neue Seriennummer geschrieben"));
  EXPECT_EQ(Rows(), (Lines{u"Port 0: A", u"Port 1: Büro-KL3"}));
  const auto bytes = AliasRecord::FromStoredText(u"Büro-KL3").Bytes();
  // The alias record is stored from EEPROM address 230 onward.
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), Box(1).chip().eeprom.begin() + 230));
}

TEST_F(WindowOnHid, AliasWriteThatDoesNotReadBackShowsItsCode) {
  AddBox(u"A");
  Open();
  // A write fault at address 232 lands inside the record; the write fails with -10, and the rescan
  // shows the record as invalid.
  Box(0).chip().faults.insert({sim::Fault::Kind::kWrite, 232});
  EnterAlias(u"Neuer-Name\r");
  EXPECT_TRUE(Logged(u"Fehler beim Schreiben der Seriennummer, iResult = " +
                     std::u16string(u"-10")));
  EXPECT_EQ(Rows(), Lines{u"Port 0: ungültiger Alias"});
}

TEST_F(WindowOnHid, ShiftDoubleClickInvalidatesTheRecord) {
  AddBox(u"Büro-KL3");
  Open();
  screen.DoubleClick("StatusBar1", {.shift = true});
  EXPECT_TRUE(Logged(u"USB-Gerät ungültig gemacht"));
  // The invalidation writes the same 0xAA marker at byte 250.
  EXPECT_EQ(Box(0).chip().eeprom[250], 0xAA);
  EXPECT_EQ(Rows(), Lines{u"Port 0: ungültiger Alias"});
}

class ConfigOnHid : public WindowOnHid {
 protected:
  void Configure() {
    Open();
    screen.DoubleClick("StatusBar1");
    // The Yes answer is queued before the Config menu click raises the dialog.
    screen.AnswerNextDialog(toolkit::ModalResult::kYes);
    screen.ClickMenu("Config1");
  }
};

TEST_F(ConfigOnHid, YesWritesTheBoxConfigurationAndKeepsTheLoad) {
  AddBox(u"Büro-KL3", 0x08);
  // Baud divisor 1249 is the old setting, so a successful Config must visibly replace it; latch
  // 0x08 must stay on.
  Box(0).chip().config = {0xE7, 0x00, 0x00, 0x00, 1249};
  Configure();
  EXPECT_TRUE(Logged(u"Configuration von \"Port 0: Büro-KL3\" erfolgreich"));
  EXPECT_EQ(Box(0).chip().config,
            sim::ConfigFromLibraryArguments(0xE7, 19200, 0, 0, false, true, false, true, 0x00));
  EXPECT_TRUE(IsOn(0));
}

TEST_F(ConfigOnHid, ChipThatKeepsItsOldConfigurationIsReportedAsFailed) {
  AddBox(u"Büro-KL3");
  Box(0).chip().config.baudDivisor = 1249;
  // The kConfigure fault makes the chip keep its old configuration, which the window must report
  // as a failure.
  Box(0).chip().faults.insert({sim::Fault::Kind::kConfigure});
  Configure();
  EXPECT_TRUE(Logged(u"Fehler beim konfigurieren, bResult = FALSE"));
}

// The scan reads 22 EEPROM bytes per box and pin 3 of the first: nothing else
// reaches the chips.
TEST_F(WindowOnHid, ScanCostsTheLowerBoundOfHidTransactions) {
  for (const char16_t* alias : {u"A", u"B", u"C", u"D"}) AddBox(alias);
  // The journal is cleared so only Open's scan is counted: 22 × 4 + 1 = 89 transactions.
  bus.ClearJournal();
  Open();
  EXPECT_EQ(bus.Transactions(), 22u * 4 + 1);
}

TEST_F(WindowOnHid, UnpluggingABoxRescansWithoutIt) {
  AddBox(u"A");
  AddBox(u"B");
  Open();
  // Unplugging alone changes nothing on screen; the removal event triggers the rescan, in which B
  // becomes Port 0.
  Box(0).plugged = false;
  screen.DeviceChange(toolkit::DeviceChangeKind::kRemoved);
  EXPECT_EQ(Rows(), Lines{u"Port 0: B"});
}

}  // namespace
}  // namespace kelvo::hid
