/*
 * Checks the RESET countdown. A click switches the selected box off, the button's caption counts 5
 * down to 1 once a second, and 5010 ms after the click the box that went off is switched on again
 * and the caption returns to RESET. The headless suites pin each step on the virtual clock by
 * advancing it relative to the click time. They also cover row changes, rescans, modal dialogs,
 * exit and an empty list during the count. ResetTest repeats one case on every driver with waits
 * loose enough for a real clock. All suites share the simulated boxes in store.bus and the library
 * call log in io.
 */
#include "tests/ui/window_fixture.h"

namespace kelvo::ui::testing {
namespace {

// The countdown's steps (5000 ms in 1000 ms ticks) are pinned on the
// virtual clock, and one test reads every caption the button was given:
// headless only.
class ResetOnVirtualTimeTest : public HeadlessWindowTest {
 protected:
  // Two boxes, both on; opening makes row 0, box A, current.
  void SetUp() override {
    AddBoxes({u"A", u"B"});
    SetOn(0, true);
    SetOn(1, true);
    Open();
  }
  // Lets time pass up to `ms` after `startMs`.
  void AdvanceTo(std::uint64_t startMs, std::uint64_t ms) {
    screen.Advance(startMs + ms - clock.NowMs());
  }
  std::u16string Caption() const { return Text("ButtonReset"); }
};

// Time after the click and the caption due at exactly that time.
struct CaptionCase {
  std::uint64_t atMs;
  const char16_t* caption;
};

void PrintTo(const CaptionCase& step, std::ostream* out) { *out << step.atMs << " ms"; }

class ResetCaptionOnVirtualTimeTest : public ResetOnVirtualTimeTest, public ::testing::WithParamInterface<CaptionCase> {};

// Reads the caption 1 ms before and at atMs. The inequality proves the caption changed in that
// last millisecond, for example "5" at 1009 and "4" at 1010.
TEST_P(ResetCaptionOnVirtualTimeTest, CaptionCountsDownOnTheVirtualClock) {
  const std::uint64_t start = clock.NowMs();
  screen.Click("ButtonReset");
  AdvanceTo(start, GetParam().atMs - 1);
  const std::u16string before = Caption();
  AdvanceTo(start, GetParam().atMs);
  EXPECT_EQ(Caption(), GetParam().caption);
  EXPECT_NE(before, Caption());
}

INSTANTIATE_TEST_SUITE_P(Countdown, ResetCaptionOnVirtualTimeTest,
                         ::testing::Values(CaptionCase{10, u"5"}, CaptionCase{1010, u"4"},
                                           CaptionCase{2010, u"3"}, CaptionCase{3010, u"2"},
                                           CaptionCase{4010, u"1"}, CaptionCase{5010, u"RESET"}));

// The box goes off at once and focus moves to Button_Ein. At 5009 ms it is still off; at 5010 ms
// it is on again and focus moves to Button_Aus. Box 1, never touched, stays on.
TEST_F(ResetOnVirtualTimeTest, BoxGoesOffAtOnceAndOnWhenTheCountEnds) {
  const std::uint64_t start = clock.NowMs();
  screen.Click("ButtonReset");
  EXPECT_FALSE(IsOn(0));
  EXPECT_EQ(Text("Label_Status"), u"OFF");
  EXPECT_EQ(screen.Focused(), "Button_Ein");
  AdvanceTo(start, 5009);
  EXPECT_FALSE(IsOn(0));
  AdvanceTo(start, 5010);
  EXPECT_TRUE(IsOn(0));
  EXPECT_TRUE(IsOn(1));
  EXPECT_EQ(Text("Label_Status"), u"ON");
  EXPECT_EQ(screen.Focused(), "Button_Aus");
  EXPECT_FALSE(form->TimerReset.Enabled());
}

// The last seven captions in the history include "0", which is replaced by RESET within the same
// step, so it is never seen between advances.
TEST_F(ResetOnVirtualTimeTest, TheZeroIsWrittenButReplacedInTheSameStep) {
  screen.Click("ButtonReset");
  screen.Advance(6000);
  const auto& history = screen.Native("ButtonReset").textHistory;
  EXPECT_EQ(Lines(history.end() - 7, history.end()),
            (Lines{u"5", u"4", u"3", u"2", u"1", u"0", u"RESET"}));
}

// The box is switched on outside the window at 2500 ms and a second click switches it off again.
// first + 5010 then passes with the box still off, and only second + 5010 switches it on. The
// AdvanceTo calls stay in rising order, since second + 10 comes before first + 5010.
TEST_F(ResetOnVirtualTimeTest, ASecondClickSwitchesOffAgainAndRestartsTheCount) {
  const std::uint64_t first = clock.NowMs();
  screen.Click("ButtonReset");
  AdvanceTo(first, 2500);
  SetOn(0, true);  // someone switched it on meanwhile
  const std::uint64_t second = clock.NowMs();
  screen.Click("ButtonReset");
  EXPECT_FALSE(IsOn(0));
  AdvanceTo(second, 10);
  EXPECT_EQ(Caption(), u"5");
  AdvanceTo(first, 5010);
  EXPECT_FALSE(IsOn(0));
  AdvanceTo(second, 5009);
  EXPECT_FALSE(IsOn(0));
  AdvanceTo(second, 5010);
  EXPECT_TRUE(IsOn(0));
  EXPECT_EQ(Caption(), u"RESET");
}

// Box 1 is reset, then at 1500 ms row 0 becomes current and its box is switched off. At 5500 ms
// box 1 is back on, box 0 stays off, and the label reports the current row's box.
TEST_F(ResetOnVirtualTimeTest, AfterARowChangeTheBoxResetSwitchedOffComesBackOn) {
  screen.PickRow("ListBox1", 1);
  screen.Click("ButtonReset");
  screen.Advance(1500);
  screen.PickRow("ListBox1", 0);
  screen.Click("Button_Aus");
  screen.Advance(4000);
  EXPECT_TRUE(IsOn(1));
  EXPECT_FALSE(IsOn(0));
  EXPECT_EQ(Text("Label_Status"), u"OFF");  // the current row's box, reported as before
}

// A device arrival at 2000 ms rescans and makes row 0 current, yet at 5100 ms the box reset had
// switched off, box 1, is the one back on.
TEST_F(ResetOnVirtualTimeTest, AfterARescanDuringTheCountTheRightBoxComesBackOn) {
  screen.PickRow("ListBox1", 1);
  screen.Click("ButtonReset");
  screen.Advance(2000);
  screen.DeviceChange(toolkit::DeviceChangeKind::kArrived);
  EXPECT_EQ(CurrentRow(), 0);
  screen.Advance(3100);
  EXPECT_TRUE(IsOn(1));
  EXPECT_TRUE(IsOn(0));
  EXPECT_EQ(Caption(), u"RESET");
}

// The count keeps going while the help box is open: captions at 1010, 3010 and 5009 ms read 4, 2
// and 1. One more millisecond reaches 5010 and switches the box on. Focus lands on Button_Aus once
// the box closes.
TEST_F(ResetOnVirtualTimeTest, TheCountFinishesWhileTheHelpBoxIsOpen) {
  const std::uint64_t start = clock.NowMs();
  screen.Click("ButtonReset");
  std::vector<std::u16string> captions;
  screen.WhileNextDialogIsOpen([&](toolkit::headless::HeadlessBackend& s) {
    for (std::uint64_t at : {1010, 3010, 5009}) {
      s.Advance(start + at - clock.NowMs());
      captions.push_back(Caption());
    }
    EXPECT_FALSE(IsOn(0));
    s.Advance(1);
    EXPECT_TRUE(IsOn(0));  // switched on at 5010 ms, the help box still open
    EXPECT_EQ(Caption(), u"RESET");
    EXPECT_EQ(Text("Label_Status"), u"ON");
  });
  screen.AnswerNextDialog(toolkit::ModalResult::kOk);
  screen.ClickMenu("Help1");
  ASSERT_EQ(screen.Dialogs().size(), 1u);
  EXPECT_TRUE(screen.Dialogs()[0].answeredByTest);
  EXPECT_EQ(captions, (std::vector<std::u16string>{u"4", u"2", u"1"}));
  EXPECT_FALSE(form->TimerReset.Enabled());
  EXPECT_EQ(screen.Focused(), "Button_Aus");
}

// A device arrival during the help box rescans immediately, once only: closing the box adds no
// further scan.
TEST_F(ResetOnVirtualTimeTest, ADeviceChangeWhileTheHelpBoxIsOpenRescansAtOnce) {
  const std::size_t scansBefore = Scans();
  screen.WhileNextDialogIsOpen([&](toolkit::headless::HeadlessBackend& s) {
    AddBoxes({u"C"});
    s.DeviceChange(toolkit::DeviceChangeKind::kArrived);
    EXPECT_EQ(Scans(), scansBefore + 1);
    EXPECT_EQ(Rows().size(), 3u);
  });
  screen.AnswerNextDialog(toolkit::ModalResult::kOk);
  screen.ClickMenu("Help1");
  EXPECT_EQ(Scans(), scansBefore + 1);
}

// Both clicks fall at the same instant, box 1 first, then box 0. Calls are cleared after them, so
// the list holds only what the count's end does: box 1 selected first, then box 0 twice.
TEST_F(ResetOnVirtualTimeTest, ResetForTwoBoxesSwitchesBothBackOnInTheOrderTheyWentOff) {
  screen.PickRow("ListBox1", 1);
  screen.Click("ButtonReset");
  screen.PickRow("ListBox1", 0);
  screen.Click("ButtonReset");
  io.ClearCalls();
  screen.Advance(5010);
  EXPECT_TRUE(IsOn(0) && IsOn(1));
  const Calls selects = CallsOf("SelectDevice");
  ASSERT_GE(selects.size(), 3u);
  EXPECT_EQ(Calls(selects.begin(), selects.begin() + 3),
            (Calls{"SelectDevice(1) = 0", "SelectDevice(0) = 0", "SelectDevice(0) = 0"}));
}

// Exit at 2000 ms: ten more seconds pass without the box coming on, and the caption stays at the
// "4" of the 1010 ms tick.
TEST_F(ResetOnVirtualTimeTest, ClosingDuringTheCountLeavesTheBoxOff) {
  screen.Click("ButtonReset");
  screen.Advance(2000);
  screen.ClickMenu("exit1");
  screen.Advance(10000);
  EXPECT_FALSE(IsOn(0));
  EXPECT_TRUE(screen.Window().closed);
  EXPECT_EQ(Caption(), u"4");
}

// Rescanning with no chips leaves no rows. The caption still counts, "1" at 4010 ms and RESET at
// 5010, but no pin is set or cleared.
TEST_F(ResetOnVirtualTimeTest, WithoutRowsTheCountRunsAndSwitchesNothing) {
  store.bus.chips.clear();
  screen.Click("Button_HIDInit");
  io.ClearCalls();
  screen.Click("ButtonReset");
  screen.Advance(4010);
  EXPECT_EQ(Caption(), u"1");
  screen.Advance(1000);
  EXPECT_EQ(Caption(), u"RESET");
  EXPECT_TRUE(CallsOf("SetPin").empty());
  EXPECT_TRUE(CallsOf("ClearPin").empty());
}

// Between ticks the window takes clicks: at 1500 ms another row's box is switched off while the
// caption still shows 4.
TEST_F(ResetOnVirtualTimeTest, TheWindowStaysUsableBetweenTicks) {
  screen.Click("ButtonReset");
  screen.Advance(1500);
  screen.PickRow("ListBox1", 1);
  screen.Click("Button_Aus");
  EXPECT_FALSE(IsOn(1));
  EXPECT_EQ(Caption(), u"4");
}

// On every driver, with waits loose enough for a real clock: the count's
// next step (due 1010 ms after the click, the one after it at 2010 ms)
// comes while the help box is open.
class ResetTest : public WindowTest {
 protected:
  // One box, switched on before opening.
  void SetUp() override {
    AddBoxes({u"A"});
    SetOn(0, true);
    Open();
  }
};

// 1500 ms falls between the 1010 and 2010 ms steps, so the caption reads 4 whatever the real
// clock's slack. The box stays off after the dialog closes because the count has not yet ended.
TEST_P(ResetTest, TheCountGoesOnWhileTheHelpBoxIsOpen) {
  driver->Click("ButtonReset");
  EXPECT_FALSE(IsOn(0));
  std::u16string captionWhileOpen;
  driver->WhileNextDialogIsOpen([&] {
    driver->LetTimePass(1500);
    captionWhileOpen = Text("ButtonReset");
  });
  driver->AnswerNextDialog(toolkit::ModalResult::kOk);
  driver->ClickMenu("Help1");
  EXPECT_EQ(captionWhileOpen, u"4");
  EXPECT_EQ(driver->DialogTexts().size(), 1u);
  EXPECT_FALSE(IsOn(0)) << "switched on only when the count ends";
}

INSTANTIATE_WINDOW_TESTS(ResetTest);

}  // namespace
}  // namespace kelvo::ui::testing
