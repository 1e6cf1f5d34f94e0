/*
 * Checks the switching buttons and the hover highlight of the switch group over simulated boxes; a
 * box counts as on when its pin 3 reads level 1. Switching adds OpenWith, which adds the boxes,
 * opens the window and clears the recorded calls, so call checks start after the first scan.
 * SwitchTest and HoverTest run on every driver, and SwitchOnVirtualTimeTest runs only on drivers
 * with a virtual clock, reading the pauses recorded after SleepsBefore. HeadlessSwitchTest reads
 * repaint times from the headless screen.
 */
#include "tests/ui/window_fixture.h"

namespace kelvo::ui::testing {
namespace {

// Members of the base are reached through this-> because the base depends on the template
// parameter.
template <class Fixture>
class Switching : public Fixture {
 protected:
  void OpenWith(std::initializer_list<std::u16string_view> aliases) {
    this->AddBoxes(aliases);
    this->Open();
    this->io.ClearCalls();
  }
};

class SwitchTest : public Switching<WindowTest> {};

// Pins the 200 ms waits of "alle EIN" (and that "alle AUS" has none) on the
// virtual clock.
class SwitchOnVirtualTimeTest : public Switching<WindowTest> {
 protected:
  // Each test must set this just before its click; left at 0, it would also count any pauses
  // recorded while opening.
  std::size_t SleepsBefore = 0;
  // Returns the pauses recorded after the first SleepsBefore entries; Virtual() throws on a clock
  // that is not virtual.
  std::vector<std::uint32_t> SleepsSinceOpen() const {
    const auto& sleeps = Virtual().Sleeps();
    return {sleeps.begin() + static_cast<std::ptrdiff_t>(SleepsBefore), sleeps.end()};
  }
};

// Reads when the headless backend was asked to paint.
class HeadlessSwitchTest : public Switching<HeadlessWindowTest> {};

// Only the current row's box changes. The status label, the last log line naming device 1, and the
// focus on Aus all follow the switch.
TEST_P(SwitchTest, EinSwitchesTheCurrentRowsBoxOnAndMovesTheFocusToAus) {
  OpenWith({u"A", u"B"});
  driver->PickRow("ListBox1", 1);
  driver->Click("Button_Ein");
  EXPECT_TRUE(IsOn(1));
  EXPECT_FALSE(IsOn(0));
  EXPECT_EQ(Text("Label_Status"), u"ON");
  EXPECT_EQ(Log().back(), u"selektiertes USB-Device 1: aktueller Status: ON");
  EXPECT_EQ(driver->Focused(), "Button_Aus");
}

TEST_P(SwitchTest, AusSwitchesTheCurrentRowsBoxOffAndMovesTheFocusToEin) {
  OpenWith({u"A"});
  SetOn(0, true);
  driver->Click("Button_Aus");
  EXPECT_FALSE(IsOn(0));
  EXPECT_EQ(Text("Label_Status"), u"OFF");
  EXPECT_EQ(driver->Focused(), "Button_Ein");
}

// Switching selects the box, sets pin 3 and clears pin 4. Reporting then selects it again and
// reads pin 3 back, so the status shown comes from the pin, not from the button pressed.
TEST_P(SwitchTest, EinDrivesThePinsAfterTheSelectionAndReportsTheNewState) {
  OpenWith({u"A"});
  driver->Click("Button_Ein");
  EXPECT_EQ(io.Calls(), (Calls{"SelectDevice(0) = 0", "IsConnected() = 1", "SetPin(3) = 0",
                               "ClearPin(4) = 0", "IsConnected() = 1", "SelectDevice(0) = 0",
                               "GetSelectedDevice() = 0", "IsConnected() = 1",
                               "ReadPinValue(3) = 1", "IsConnected() = 1"}));
}

// With no rows the current row is -1, which is passed on, and the selection fails with -1. No pin
// is set and the log is unchanged, but the focus still moves to Aus.
TEST_P(SwitchTest, EinWithoutRowsAsksForDeviceMinusOneSwitchesNothingAndOnlyMovesTheFocus) {
  OpenWith({});
  const Lines before = Log();
  driver->Click("Button_Ein");
  EXPECT_EQ(CallsOf("SelectDevice"), Calls{"SelectDevice(-1) = -1"});
  EXPECT_TRUE(CallsOf("SetPin").empty());
  EXPECT_EQ(Log(), before);
  EXPECT_EQ(driver->Focused(), "Button_Aus");
}

// Each row is selected twice, once to switch and once to report. There is one 200 ms pause after
// each of the three rows, the current row ends on the last row, and the focus moves to Aus alle.
TEST_P(SwitchOnVirtualTimeTest, AlleEinSwitchesRowsInOrderAndWaits200MsAfterEach) {
  OpenWith({u"A", u"B", u"C"});
  SleepsBefore = Virtual().Sleeps().size();
  driver->Click("Button_Ein_alle");
  EXPECT_TRUE(IsOn(0) && IsOn(1) && IsOn(2));
  EXPECT_EQ(SleepsSinceOpen(), (std::vector<std::uint32_t>{200, 200, 200}));
  EXPECT_EQ(CallsOf("SetPin"), (Calls{"SetPin(3) = 0", "SetPin(3) = 0", "SetPin(3) = 0"}));
  const Calls selects = CallsOf("SelectDevice");
  EXPECT_EQ(selects, (Calls{"SelectDevice(0) = 0", "SelectDevice(0) = 0", "SelectDevice(1) = 0",
                            "SelectDevice(1) = 0", "SelectDevice(2) = 0", "SelectDevice(2) = 0"}));
  EXPECT_EQ(CurrentRow(), 2);
  EXPECT_EQ(driver->Focused(), "Button_Aus_alle");
}

// Enter and then space press the focused button, and since each switch moves the focus to the
// opposite button, they alternate the box off and on.
TEST_P(SwitchTest, EnterOnTheButtonThatEinFocusedSwitchesTheBoxOffAgain) {
  OpenWith({u"A"});
  driver->Click("Button_Ein");
  ASSERT_TRUE(IsOn(0));
  ASSERT_EQ(driver->Focused(), "Button_Aus");
  driver->Type(u"\r");
  EXPECT_FALSE(IsOn(0));
  EXPECT_EQ(driver->Focused(), "Button_Ein");
  driver->Type(u" ");
  EXPECT_TRUE(IsOn(0));
}

// With two rows, the window is painted at the click's time and again 200 ms later, once before
// each of the two pauses.
TEST_F(HeadlessSwitchTest, AlleEinPaintsTheWindowBeforeEachOfItsWaits) {
  OpenWith({u"A", u"B"});
  const std::uint64_t start = clock.NowMs();
  const std::size_t paintsBefore = screen.RepaintsAtMs().size();
  screen.Click("Button_Ein_alle");
  const std::vector<std::uint64_t> paints(screen.RepaintsAtMs().begin() + paintsBefore,
                                          screen.RepaintsAtMs().end());
  EXPECT_EQ(paints, (std::vector<std::uint64_t>{start, start + 200}));
}

// A failing selection on row 1 leaves that box off, yet its 200 ms pause is still taken. The log
// gains two lines, for rows 0 and 2 only.
TEST_P(SwitchOnVirtualTimeTest, AlleEinPassesOverARowWhoseSelectionFailsButStillWaitsForIt) {
  OpenWith({u"A", u"B", u"C"});
  FailSelection(1);
  SleepsBefore = Virtual().Sleeps().size();
  const std::size_t linesBefore = Log().size();
  driver->Click("Button_Ein_alle");
  EXPECT_TRUE(IsOn(0));
  EXPECT_FALSE(IsOn(1));
  EXPECT_TRUE(IsOn(2));
  EXPECT_EQ(SleepsSinceOpen(), (std::vector<std::uint32_t>{200, 200, 200}));
  EXPECT_EQ(Log().size(), linesBefore + 2);
  EXPECT_EQ(Log().back(), u"selektiertes USB-Device 2: aktueller Status: ON");
}

// Switching off takes no pauses. The current row still ends on the last row, and the focus moves
// to Ein alle.
TEST_P(SwitchOnVirtualTimeTest, AlleAusSwitchesEveryRowOffWithoutWaiting) {
  OpenWith({u"A", u"B"});
  SetOn(0, true);
  SetOn(1, true);
  SleepsBefore = Virtual().Sleeps().size();
  driver->Click("Button_Aus_alle");
  EXPECT_FALSE(IsOn(0) || IsOn(1));
  EXPECT_TRUE(SleepsSinceOpen().empty());
  EXPECT_EQ(CurrentRow(), 1);
  EXPECT_EQ(driver->Focused(), "Button_Ein_alle");
}

// The focus is first put in Memo1, so that after each click it can only be on the clicked button
// itself. On an empty list, neither button calls the library or pauses.
TEST_P(SwitchOnVirtualTimeTest, AlleEinAndAlleAusDoNothingOnAnEmptyList) {
  OpenWith({});
  driver->ClickAfterText("Memo1");
  for (const char* button : {"Button_Ein_alle", "Button_Aus_alle"}) {
    SleepsBefore = Virtual().Sleeps().size();
    driver->Click(button);
    EXPECT_TRUE(io.Calls().empty());
    EXPECT_TRUE(SleepsSinceOpen().empty());
    EXPECT_EQ(driver->Focused(), button);  // only the click's own focus
  }
}

class HoverTest : public Switching<WindowTest> {
 protected:
  // Three rows, with row 1 current before each hover test.
  void SetUp() override {
    OpenWith({u"A", u"B", u"C"});
    driver->PickRow("ListBox1", 1);
  }
};

// Entering the group turns on multiple selection with every row highlighted, while the current row
// stays 1.
TEST_P(HoverTest, PointerOverTheGroupHighlightsEveryRow) {
  driver->MovePointerTo("GroupBox6");
  EXPECT_TRUE(driver->MultipleSelection("ListBox1"));
  EXPECT_EQ(SelectedRows(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(CurrentRow(), 1);
}

// Moving between the group and its buttons keeps the highlight. Leaving to GroupBox5 turns
// multiple selection off and restores row 1 alone.
TEST_P(HoverTest, HighlightStaysWhileCrossingOntoTheButtonsAndBack) {
  for (const char* place : {"GroupBox6", "Button_Ein_alle", "GroupBox6", "Button_Aus_alle"}) {
    driver->MovePointerTo(place);
    EXPECT_EQ(SelectedRows(), (std::vector<int>{0, 1, 2})) << place;
    EXPECT_EQ(CurrentRow(), 1) << place;
  }
  driver->MovePointerTo("GroupBox5");
  EXPECT_FALSE(driver->MultipleSelection("ListBox1"));
  EXPECT_EQ(SelectedRows(), std::vector<int>{1});
}

// Switching all leaves the current row on 2. Leaving the group afterwards brings back row 1, the
// row current before the hover, while the last log line still reports device 2.
TEST_P(HoverTest, AfterAlleEinWithTheMouseLeavingSelectsTheEarlierRowAgain) {
  driver->MovePointerTo("GroupBox6");
  driver->MovePointerTo("Button_Ein_alle");
  SetOn(2, false);
  driver->Click("Button_Ein_alle");
  EXPECT_EQ(SelectedRows(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(CurrentRow(), 2);
  driver->MovePointerTo("GroupBox6");
  driver->MovePointerTo("GroupBox5");
  EXPECT_EQ(CurrentRow(), 1);
  EXPECT_EQ(SelectedRows(), std::vector<int>{1});
  EXPECT_EQ(Log().back(), u"selektiertes USB-Device 2: aktueller Status: ON");
}

// With an empty list, entering and leaving the group leaves the current row at -1 and nothing
// selected.
TEST_P(SwitchTest, EnteringTheGroupWithAnEmptyListLeavesNoRowSelectedAfterwards) {
  OpenWith({});
  driver->MovePointerTo("GroupBox6");
  driver->MovePointerOffControls();
  EXPECT_EQ(CurrentRow(), -1);
  EXPECT_TRUE(SelectedRows().empty());
}

// SwitchOnVirtualTimeTest runs only on drivers with a virtual clock, because it reads the recorded
// pauses.
INSTANTIATE_WINDOW_TESTS(SwitchTest);
INSTANTIATE_WINDOW_TESTS_ON_VIRTUAL_TIME(SwitchOnVirtualTimeTest);
INSTANTIATE_WINDOW_TESTS(HoverTest);

}  // namespace
}  // namespace kelvo::ui::testing
