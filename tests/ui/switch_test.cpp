#include "tests/ui/window_fixture.h"

namespace kelvo::ui::testing {
namespace {

class SwitchTest : public WindowTest {
 protected:
  void OpenWith(std::initializer_list<std::u16string_view> aliases) {
    AddBoxes(aliases);
    Open();
    io.ClearCalls();
  }
  std::size_t SleepsBefore = 0;
  std::vector<std::uint32_t> SleepsSinceOpen() const {
    return {clock.Sleeps().begin() + static_cast<std::ptrdiff_t>(SleepsBefore), clock.Sleeps().end()};
  }
};

TEST_F(SwitchTest, EinSwitchesTheCurrentRowsBoxOnAndMovesTheFocusToAus) {
  OpenWith({u"A", u"B"});
  screen.PickRow("ListBox1", 1);
  screen.Click("Button_Ein");
  EXPECT_TRUE(IsOn(1));
  EXPECT_FALSE(IsOn(0));
  EXPECT_EQ(Text("Label_Status"), u"ON");
  EXPECT_EQ(Log().back(), u"selektiertes USB-Device 1: aktueller Status: ON");
  EXPECT_EQ(screen.Focused(), "Button_Aus");
}

TEST_F(SwitchTest, AusSwitchesTheCurrentRowsBoxOffAndMovesTheFocusToEin) {
  OpenWith({u"A"});
  SetOn(0, true);
  screen.Click("Button_Aus");
  EXPECT_FALSE(IsOn(0));
  EXPECT_EQ(Text("Label_Status"), u"OFF");
  EXPECT_EQ(screen.Focused(), "Button_Ein");
}

TEST_F(SwitchTest, EinDrivesThePinsAfterTheSelectionAndReportsTheNewState) {
  OpenWith({u"A"});
  screen.Click("Button_Ein");
  EXPECT_EQ(io.Calls(), (Calls{"SelectDevice(0) = 0", "IsConnected() = 1", "SetPin(3) = 0",
                               "ClearPin(4) = 0", "IsConnected() = 1", "SelectDevice(0) = 0",
                               "GetSelectedDevice() = 0", "IsConnected() = 1",
                               "ReadPinValue(3) = 1", "IsConnected() = 1"}));
}

TEST_F(SwitchTest, EinWithoutRowsAsksForDeviceMinusOneSwitchesNothingAndOnlyMovesTheFocus) {
  OpenWith({});
  const Lines before = Log();
  screen.Click("Button_Ein");
  EXPECT_EQ(CallsOf("SelectDevice"), Calls{"SelectDevice(-1) = -1"});
  EXPECT_TRUE(CallsOf("SetPin").empty());
  EXPECT_EQ(Log(), before);
  EXPECT_EQ(screen.Focused(), "Button_Aus");
}

TEST_F(SwitchTest, AlleEinSwitchesRowsInOrderAndWaits200MsAfterEach) {
  OpenWith({u"A", u"B", u"C"});
  SleepsBefore = clock.Sleeps().size();
  screen.Click("Button_Ein_alle");
  EXPECT_TRUE(IsOn(0) && IsOn(1) && IsOn(2));
  EXPECT_EQ(SleepsSinceOpen(), (std::vector<std::uint32_t>{200, 200, 200}));
  EXPECT_EQ(CallsOf("SetPin"), (Calls{"SetPin(3) = 0", "SetPin(3) = 0", "SetPin(3) = 0"}));
  const Calls selects = CallsOf("SelectDevice");
  EXPECT_EQ(selects, (Calls{"SelectDevice(0) = 0", "SelectDevice(0) = 0", "SelectDevice(1) = 0",
                            "SelectDevice(1) = 0", "SelectDevice(2) = 0", "SelectDevice(2) = 0"}));
  EXPECT_EQ(CurrentRow(), 2);
  EXPECT_EQ(screen.Focused(), "Button_Aus_alle");
}

TEST_F(SwitchTest, EnterOnTheButtonThatEinFocusedSwitchesTheBoxOffAgain) {
  OpenWith({u"A"});
  screen.Click("Button_Ein");
  ASSERT_TRUE(IsOn(0));
  ASSERT_EQ(screen.Focused(), "Button_Aus");
  screen.Type(u"\r");
  EXPECT_FALSE(IsOn(0));
  EXPECT_EQ(screen.Focused(), "Button_Ein");
  screen.Type(u" ");
  EXPECT_TRUE(IsOn(0));
}

TEST_F(SwitchTest, AlleEinPaintsTheWindowBeforeEachOfItsWaits) {
  OpenWith({u"A", u"B"});
  const std::uint64_t start = clock.NowMs();
  const std::size_t paintsBefore = screen.RepaintsAtMs().size();
  screen.Click("Button_Ein_alle");
  const std::vector<std::uint64_t> paints(screen.RepaintsAtMs().begin() + paintsBefore,
                                          screen.RepaintsAtMs().end());
  EXPECT_EQ(paints, (std::vector<std::uint64_t>{start, start + 200}));
}

TEST_F(SwitchTest, AlleEinPassesOverARowWhoseSelectionFailsButStillWaitsForIt) {
  OpenWith({u"A", u"B", u"C"});
  FailSelection(1);
  SleepsBefore = clock.Sleeps().size();
  const std::size_t linesBefore = Log().size();
  screen.Click("Button_Ein_alle");
  EXPECT_TRUE(IsOn(0));
  EXPECT_FALSE(IsOn(1));
  EXPECT_TRUE(IsOn(2));
  EXPECT_EQ(SleepsSinceOpen(), (std::vector<std::uint32_t>{200, 200, 200}));
  EXPECT_EQ(Log().size(), linesBefore + 2);
  EXPECT_EQ(Log().back(), u"selektiertes USB-Device 2: aktueller Status: ON");
}

TEST_F(SwitchTest, AlleAusSwitchesEveryRowOffWithoutWaiting) {
  OpenWith({u"A", u"B"});
  SetOn(0, true);
  SetOn(1, true);
  SleepsBefore = clock.Sleeps().size();
  screen.Click("Button_Aus_alle");
  EXPECT_FALSE(IsOn(0) || IsOn(1));
  EXPECT_TRUE(SleepsSinceOpen().empty());
  EXPECT_EQ(CurrentRow(), 1);
  EXPECT_EQ(screen.Focused(), "Button_Ein_alle");
}

TEST_F(SwitchTest, AlleEinAndAlleAusDoNothingOnAnEmptyList) {
  OpenWith({});
  screen.ClickInto("Memo1");
  for (const char* button : {"Button_Ein_alle", "Button_Aus_alle"}) {
    SleepsBefore = clock.Sleeps().size();
    screen.Click(button);
    EXPECT_TRUE(io.Calls().empty());
    EXPECT_TRUE(SleepsSinceOpen().empty());
    EXPECT_EQ(screen.Focused(), button);  // only the click's own focus
  }
}

class HoverTest : public SwitchTest {
 protected:
  void SetUp() override {
    OpenWith({u"A", u"B", u"C"});
    screen.PickRow("ListBox1", 1);
  }
};

TEST_F(HoverTest, PointerOverTheGroupHighlightsEveryRow) {
  screen.MovePointerTo("GroupBox6");
  EXPECT_TRUE(screen.Native("ListBox1").multiSelect);
  EXPECT_EQ(SelectedRows(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(CurrentRow(), 1);
}

TEST_F(HoverTest, HighlightStaysWhileCrossingOntoTheButtonsAndBack) {
  for (const char* place : {"GroupBox6", "Button_Ein_alle", "GroupBox6", "Button_Aus_alle"}) {
    screen.MovePointerTo(place);
    EXPECT_EQ(SelectedRows(), (std::vector<int>{0, 1, 2})) << place;
    EXPECT_EQ(CurrentRow(), 1) << place;
  }
  screen.MovePointerTo("GroupBox5");
  EXPECT_FALSE(screen.Native("ListBox1").multiSelect);
  EXPECT_EQ(SelectedRows(), std::vector<int>{1});
}

TEST_F(HoverTest, AfterAlleEinWithTheMouseLeavingSelectsTheEarlierRowAgain) {
  screen.MovePointerTo("GroupBox6");
  screen.MovePointerTo("Button_Ein_alle");
  SetOn(2, false);
  screen.Click("Button_Ein_alle");
  EXPECT_EQ(SelectedRows(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(CurrentRow(), 2);
  screen.MovePointerTo("GroupBox6");
  screen.MovePointerTo("GroupBox5");
  EXPECT_EQ(CurrentRow(), 1);
  EXPECT_EQ(SelectedRows(), std::vector<int>{1});
  EXPECT_EQ(Log().back(), u"selektiertes USB-Device 2: aktueller Status: ON");
}

TEST_F(SwitchTest, EnteringTheGroupWithAnEmptyListLeavesNoRowSelectedAfterwards) {
  OpenWith({});
  screen.MovePointerTo("GroupBox6");
  screen.MovePointerOffControls();
  EXPECT_EQ(CurrentRow(), -1);
  EXPECT_TRUE(SelectedRows().empty());
}

}  // namespace
}  // namespace kelvo::ui::testing
