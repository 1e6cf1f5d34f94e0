// The help box, the hints under the resting pointer, and the keyboard's
// focus order, all with real input.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "testing/wine/window_under_wine.h"
#include "text/utf.h"
#include "ui/help_text.h"

namespace kelvo::wine {
namespace {

// Splits only on "\r\n" and keeps empty pieces. "a\r\n" gives {"a", ""} and "" gives {""}. A lone
// "\r" or "\n" stays inside its line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find("\r\n", start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return lines;
    start = end + 2;
  }
}

// The input holds xdotool arguments; when it is empty, the driver answers OK instead.
struct CloseCase {
  const char* name;
  std::vector<std::string> input;  // xdotool arguments; empty: a click on OK
};

void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.name; }

class HelpBox : public WindowUnderWine, public ::testing::WithParamInterface<CloseCase> {};

// The box's lines are compared with ui::HelpText converted from UTF-16, so the dialog must show
// that text unchanged and unwrapped.
TEST_P(HelpBox, ShowsTheHelpTextLineForLineAndCloses) {
  AddBoxes({"Lager"});
  StartWindow();
  Driver({"menu", "Help1"});
  const DriverReport box = WaitForDialog();

  EXPECT_EQ(box.Get("title"), "Informationen");
  const std::vector<std::string> shown = Lines(box.Get("text"));
  const std::vector<std::string> help = Lines(Utf16ToUtf8(ui::HelpText()));
  // The size is asserted first, so that shown[22] and shown[40] are valid indexes.
  ASSERT_EQ(shown.size(), 41u);
  EXPECT_EQ(shown, help);
  EXPECT_EQ(shown[0], "Aufruf von \"KelvoUSB-C\"");
  EXPECT_EQ(shown[22],
            "     KelvoUSB-C.exe  Büro-KL3  Reset   ---> 5 sekündiger Reset der Box mit dem "
            "Namen \"Büro-KL3\"        ");
  EXPECT_EQ(shown[40], " ");
  EXPECT_EQ(box.All("button.0"), std::vector<std::string>{"OK"});
  EXPECT_FALSE(box.Has("button.1"));
  // Focus on OK is what lets the Enter and Esc cases close the box.
  EXPECT_EQ(box.Get("focus"), "OK");

  // Centred on the screen, the fixture's 1280 × 1024.
  const ScreenRect place = box.Rect("dialog");
  // The screen is 1280 × 1024, so its centre is (640, 512), with 2 pixels of slack. The width may
  // exceed half the screen by at most 200.
  EXPECT_NEAR(place.CentreX(), 640, 2);
  EXPECT_NEAR(place.CentreY(), 512, 2);
  EXPECT_LE(place.width, 640 + 200) << "lines wrap at half the screen's width";

  if (GetParam().input.empty()) {
    Driver({"answer", "OK"});
  } else {
    Xdo(GetParam().input);
  }
  WaitForNoDialog();
  // The main window is enabled again once the box closes. A single InitMCP2200 call means only the
  // startup scan ran.
  EXPECT_EQ(State().Get("enabled"), "1");
  EXPECT_EQ(JournalCalls("InitMCP2200").size(), 1u) << "the help box touches no box";
}

INSTANTIATE_TEST_SUITE_P(Ways, HelpBox,
                         ::testing::Values(CloseCase{"ClickOnOk", {}},
                                           CloseCase{"Enter", {"key", "Return"}},
                                           CloseCase{"Esc", {"key", "Escape"}}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(WindowUnderWine, HelpBoxScreenshot) {
  StartWindow();
  Driver({"menu", "Help1"});
  const ScreenRect place = WaitForDialog().Rect("dialog");
  // The pointer is moved off before the picture is taken.
  PointAway();
  Screenshot("help-box", place);
  Driver({"answer", "OK"});
  WaitForNoDialog();
}

constexpr const char* kStatusHint =
    "zeigt den aktuellen Schaltzustand der in der Alias-Namensliste markierten Kelvo-USB";

struct HintCase {
  const char* name;
  std::string control;
  // When no offset is given, the pointer rests on the control's centre.
  std::optional<std::pair<int, int>> offset;  // from the control's top left; centre if none
  std::string hint;                           // "" for none
};

void PrintTo(const HintCase& c, std::ostream* out) { *out << c.name; }

class Hint : public WindowUnderWine, public ::testing::WithParamInterface<HintCase> {};

TEST_P(Hint, ShowsTheHintOfTheControlUnderTheRestingPointer) {
  const HintCase& c = GetParam();
  AddBoxes({"Lager"});
  StartWindow();
  PointAt(c.control, c.offset);
  if (!c.hint.empty()) {
    // Waits up to 4000 ms for the hint. Focus must stay on ListBox1, where the window starts.
    const DriverReport window = WaitFor({"hint=" + DriverEscaped(c.hint)}, 4000);
    EXPECT_EQ(window.Get("focus"), "ListBox1") << "the hint window takes no focus";
  } else {
    // Longer than the hint pause, then still nothing.
    WaitFor({"hint="}, 4000);
    // The driver waits 1500 ms for a hint "x" that never comes. Its report must still show an
    // empty hint, proving none appeared later.
    const WineRun later = Tool("kelvo-ui-driver.exe", {"wait", "1500", "hint=x"});
    EXPECT_EQ(DriverReport(later.output).Get("hint"), "");
  }
}

// The offsets aim at spots the controls' centres miss. StatusBar1 (150, 9) is inside the status
// bar, GroupBox2 (6, 160) falls back to the status hint, and the GroupBox5 and GroupBox6 spots
// show none.
INSTANTIATE_TEST_SUITE_P(
    Controls, Hint,
    ::testing::Values(
        HintCase{"Button", "Button_HIDInit", {}, "sucht nach allen angeschlossenen \"Kelvo-USB\""},
        HintCase{"TwoLinesJoinedByCrLf",
                 "ListBox1",
                 {},
                 "alle im System angeschlossenene Kelvo-USB sind hier aufgelistet\r\n"
                 "alle Aktionen wirken nur auf die in dieser Alias-Namensliste markierten "
                 "Kelvo-USB"},
        HintCase{"TwoLinesJoinedByCrAlone", "StatusBar1", std::pair{150, 9},
                 "* Doppelklick öffnet das Alias-Edit-Fenster\r\n"
                 "* SHIFT + Doppelklick löscht den Aliasnamen der angeschlossenen Kelvo-Box"},
        HintCase{"LabelShowsItsGroups", "Label_Status", {}, kStatusHint},
        HintCase{"EmptyPartOfBefehle", "GroupBox2", std::pair{6, 160}, kStatusHint},
        HintCase{"Memo", "Memo1", {}, "Protokollmeldungen"},
        HintCase{"EmptyPartOfGroupBox5", "GroupBox5", std::pair{224, 430}, ""},
        HintCase{"EmptyPartOfGroupBox6", "GroupBox6", std::pair{6, 88}, ""}),
    [](const auto& c) { return std::string(c.param.name); });

TEST_F(WindowUnderWine, StatusBarHintScreenshot) {
  AddBoxes({"Lager", "Büro-KL3"});
  StartWindow();
  PointAt("StatusBar1", std::pair{150, 9});
  const std::string hintText =
      "* Doppelklick öffnet das Alias-Edit-Fenster\r\n"
      "* SHIFT + Doppelklick löscht den Aliasnamen der angeschlossenen Kelvo-Box";
  const DriverReport window = WaitFor({"hint=" + DriverEscaped(hintText)});
  const ScreenRect main = RectOf("window");
  const ScreenRect hint = window.Rect("hint");
  // A positive width proves the report carried the hint's rectangle before it is used for the
  // picture.
  ASSERT_GT(hint.width, 0);
  // The picture runs from the screen origin to whichever right and bottom edge lies further out,
  // so both the window and the hint fit.
  Screenshot("status-bar-hint",
             ScreenRect{0, 0, std::max(main.left + main.width, hint.left + hint.width),
                        std::max(main.top + main.height, hint.top + hint.height)});
}

TEST_F(WindowUnderWine, TabVisitsTheControlsInTheDesignedOrder) {
  AddBoxes({"Lager"});
  StartWindow();
  // The pointer rests on the spot of GroupBox5 that shows no hint, so no hint window appears while
  // keys are pressed.
  PointAt("GroupBox5", std::pair{224, 430});
  const std::vector<std::string> order{"Button_Ein_alle", "Button_Aus_alle", "Button_Ein",
                                       "Button_Aus",      "Button_HIDInit",  "ButtonReset",
                                       "Memo1",           "ListBox1"};
  for (const std::string& next : order) {
    Xdo({"key", "Tab"});
    WaitFor({"focus=" + next}, 3000);
  }
  // Shift+Tab from ListBox1 returns to Memo1, so the cycle runs both ways.
  Xdo({"key", "shift+Tab"});
  WaitFor({"focus=Memo1"}, 3000);

  Driver({"menu", "AliasNamen1"});
  WaitFor({"focus=Edit_Alias"});
  // With the alias group shown, Tab from Edit_Alias reaches Memo1. Two Shift+Tabs from Memo1 go
  // back through Edit_Alias to Button_SetAlias, which makes that order Button_SetAlias,
  // Edit_Alias, Memo1.
  Xdo({"key", "Tab"});
  WaitFor({"focus=Memo1"}, 3000);
  Xdo({"key", "shift+Tab", "shift+Tab"});
  WaitFor({"focus=Button_SetAlias"}, 3000);
}

TEST_F(WindowUnderWine, ArrowKeysInTheListSelectTheNextBox) {
  // Only box 1 has pin3=1. Down moves from row 0 to row 1 and shows ON; End jumps to the last row,
  // 2, which shows OFF.
  AddBoxes({"A", "B", "C"});
  Sim({"set", "1", "pin3=1"});
  StartWindow();
  PointAt("GroupBox5", std::pair{224, 430});
  Xdo({"key", "Down"});
  DriverReport window = WaitFor({"current=1", "selected=1"}, 3000);
  EXPECT_EQ(window.Get("text.Label_Status"), "ON");
  Xdo({"key", "End"});
  window = WaitFor({"current=2", "selected=2"}, 3000);
  EXPECT_EQ(window.MemoLines().back(), "selektiertes USB-Device 2: aktueller Status: OFF");
}

}  // namespace
}  // namespace kelvo::wine
