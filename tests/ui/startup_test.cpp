/*
 * Checks what opening the main window sets up: the application title and hint settings, the status
 * bar panels, the scan that runs before the window is shown, and the hint texts and timings. It
 * also checks that RunMainWindow serves events until the window closes. StartupTest runs on every
 * registered driver. The headless suites read panel widths, whether the window was shown and the
 * virtual clock, and they drive RunMainWindow's loop through a script of steps run in order.
 */
#include "tests/ui/window_fixture.h"
#include "ui/help_text.h"

namespace kelvo::ui::testing {
namespace {

class StartupTest : public WindowTest {};

// Reads the panels' widths and whether the window was shown yet, pins the
// hint's waits on the virtual clock and runs the scripted event loop:
// headless only.
class HeadlessStartupTest : public HeadlessWindowTest {};

// The hint hide pause is 100000 ms, which AHintStaysUpForAHundredSeconds checks against the clock.
TEST_P(StartupTest, WindowModeSetsTheApplicationUp) {
  Open();
  EXPECT_EQ(app.Title(), u"KelvoUSB-C");
  EXPECT_TRUE(app.ShowHint());
  EXPECT_EQ(app.HintHidePauseMs(), 100000u);
}

// Switching and the double-click leave the panels alone: the first still holds the version passed
// to CreateMainWindow, and the second stays empty.
TEST_P(StartupTest, VersionTextStandsInTheFirstPanelAndTheSecondStaysEmpty) {
  AddBoxes({u"A"});
  Open();
  driver->Click("Button_Ein");
  driver->DoubleClick("StatusBar1", false);
  EXPECT_EQ(driver->Panels("StatusBar1"), (Lines{u"V2.4", u""}));
}

TEST_F(HeadlessStartupTest, ThePanelsHaveTheirTextsAndWidths) {
  AddBoxes({u"A"});
  Open();
  screen.Click("Button_Ein");
  screen.DoubleClick("StatusBar1");
  const auto& panels = screen.Native("StatusBar1").panels;
  ASSERT_EQ(panels.size(), 2u);
  EXPECT_EQ(panels[0].text, u"V2.4");
  EXPECT_EQ(panels[0].width, 100);
  EXPECT_EQ(panels[1].text, u"");
  EXPECT_EQ(panels[1].width, 200);
}

// The window is created but not shown, and the recorded calls are not cleared here, so the single
// scan counted is the one creation runs. The field and the status label already reflect row 0.
TEST_F(HeadlessStartupTest, OneScanRunsBeforeTheWindowShows) {
  AddBoxes({u"Büro-KL3"});
  form = CreateMainWindow(app, io, u"V2.4");
  EXPECT_FALSE(screen.Window().shown);
  EXPECT_EQ(Scans(), 1u);
  EXPECT_EQ(Rows(), Lines{u"Port 0: Büro-KL3"});
  EXPECT_EQ(Text("Label_Status"), u"OFF");
  EXPECT_EQ(Text("Edit_Alias"), u"Büro-KL3");
}

// The control carrying the hint and the two lines it must show.
struct RunTimeHintCase {
  const char* control;
  Lines lines;
};

void PrintTo(const RunTimeHintCase& hint, std::ostream* out) { *out << hint.control; }

class RunTimeHintOnVirtualTimeTest : public HeadlessWindowTest, public ::testing::WithParamInterface<RunTimeHintCase> {};

// The natively stored hint is the two lines joined by a lone "\r", without "\n". After the pointer
// rests on the control for HintPauseMs, the shown hint splits back into the same two lines.
TEST_P(RunTimeHintOnVirtualTimeTest, ShowsAsTwoLinesJoinedByABareCarriageReturn) {
  AddBoxes({u"A"});
  Open();
  screen.ClickMenu("AliasNamen1");
  const std::u16string& hint = screen.Native(GetParam().control).hint;
  EXPECT_EQ(hint, GetParam().lines[0] + u"\r" + GetParam().lines[1]);
  screen.MovePointerTo(GetParam().control);
  screen.Advance(app.HintPauseMs());
  ASSERT_TRUE(screen.Hint().has_value());
  EXPECT_EQ(screen.Hint()->lines, GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Hints, RunTimeHintOnVirtualTimeTest,
    ::testing::Values(
        RunTimeHintCase{"StatusBar1",
                        {u"* Doppelklick öffnet das Alias-Edit-Fenster",
                         u"* SHIFT + Doppelklick löscht den Aliasnamen der angeschlossenen Kelvo-Box"}},
        RunTimeHintCase{"Edit_Alias",
                        {u"* Aliasname / max. 20 Zeichen / case sensitiv",
                         u"* Leerzeichen = letzten Alias (nur Ziffern) hochzählen und einfügen"}}));

// The hint appears after HintPauseMs, is still up 99999 ms later, and is gone after one more
// millisecond, which makes 100000 ms in all, matching HintHidePauseMs.
TEST_F(HeadlessStartupTest, AHintStaysUpForAHundredSeconds) {
  Open();
  screen.MovePointerTo("Memo1");
  screen.Advance(app.HintPauseMs());
  screen.Advance(99999);
  ASSERT_TRUE(screen.Hint().has_value());
  EXPECT_EQ(screen.Hint()->lines, Lines{u"Protokollmeldungen"});
  screen.Advance(1);
  EXPECT_FALSE(screen.Hint().has_value());
}

// The loop runs the scripted steps in order. The second step records whether the newest dialog
// shows HelpText(), and the third closes the window through the exit menu, which ends
// RunMainWindow. Box 0 stays switched on afterwards.
TEST_F(HeadlessStartupTest, RunMainWindowServesEventsUntilExit) {
  AddBoxes({u"A"});
  bool helpShown = false;
  screen.Script({
      [](auto& s) { s.Click("Button_Ein"); },
      [&](auto& s) {
        s.ClickMenu("Help1");
        helpShown = !s.Dialogs().empty() && s.Dialogs().back().form.text == HelpText();
      },
      [](auto& s) { s.ClickMenu("exit1"); },
  });
  RunMainWindow(app, io, u"V2.4");
  EXPECT_TRUE(IsOn(0));
  EXPECT_TRUE(helpShown);
  EXPECT_TRUE(screen.Window().closed);
}

// Closing by the frame ends the loop without switching the box, which was on at the start, off.
TEST_F(HeadlessStartupTest, ClosingByTheFrameEndsTheLoopAndSwitchesNothing) {
  AddBoxes({u"A"});
  SetOn(0, true);
  screen.Script({[](auto& s) { s.CloseWindow(); }});
  RunMainWindow(app, io, u"V2.4");
  EXPECT_TRUE(IsOn(0));
  EXPECT_TRUE(screen.Window().closed);
}

// Instantiated for every registered driver.
INSTANTIATE_WINDOW_TESTS(StartupTest);

}  // namespace
}  // namespace kelvo::ui::testing
