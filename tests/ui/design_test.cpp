/*
 * Checks the main window against its design: where each control stands and under which parent, the
 * window's title and size, the menu bar, the state before any handler runs, fonts, focus order,
 * hints, resizing and the Exit item. Two kinds of suites do this. TEST_P suites ask a window
 * driver, and PlacementTest pairs every registered driver with every placement. HeadlessDesignTest
 * suites read the records the headless backend keeps of each control. Both placement suites share
 * the kPlacements table. Every fixture opens the window in SetUp, so each test body starts from a
 * freshly opened form.
 */
#include "tests/ui/window_fixture.h"

namespace kelvo::ui::testing {
namespace {

using toolkit::ControlKind;
using toolkit::Rect;

// Driver-level design checks; the window is opened before each test body runs.
class DesignTest : public WindowTest {
 protected:
  void SetUp() override { Open(); }
};

// Reads what the headless backend was told of each control (kind, parent,
// font, metrics, hint) and acts at points and sizes; headless only.
class HeadlessDesignTest : public HeadlessWindowTest {
 protected:
  void SetUp() override { Open(); }
};

// One expected control: its name, kind, parent's name, bounds relative to that parent as left,
// top, width, height, and caption.
struct Placement {
  const char* control;
  ControlKind kind;
  const char* parent;  // "" for the window
  Rect bounds;
  const char16_t* caption;
};

// A placement in a test's description is its control's name.
void PrintTo(const Placement& placement, std::ostream* out) { *out << placement.control; }

class HeadlessPlacementTest : public HeadlessDesignTest,
                              public ::testing::WithParamInterface<Placement> {};

// Compares the backend's record of the control with its table row; a control with no parent gets
// the name "" so it matches the table's entry for the window itself.
TEST_P(HeadlessPlacementTest, ControlStandsWhereTheWindowShowsIt) {
  const auto& native = screen.Native(GetParam().control);
  EXPECT_EQ(native.kind, GetParam().kind);
  const std::string parent =
      native.parent == toolkit::kNoComponent ? "" : form->FindControl(native.parent)->Name();
  EXPECT_EQ(parent, GetParam().parent);
  EXPECT_EQ(native.bounds, GetParam().bounds);
  EXPECT_EQ(native.text, GetParam().caption);
}

using K = ControlKind;
// Expected layout, parents listed before their children; nested bounds are relative to the parent.
// For example, StatusBar1 at top 705 with height 19 ends at 724, the bottom of the 433 x 724
// client area.
const Placement kPlacements[] = {
        Placement{"StatusBar1", K::kStatusBar, "", {0, 705, 433, 19}, u""},
        Placement{"GroupBox5", K::kGroupBox, "", {8, 8, 417, 497}, u"Human Interface Device (HID)"},
        Placement{"GroupBox1", K::kGroupBox, "GroupBox5", {16, 29, 202, 460}, u"erkannte KL-USB"},
        Placement{"ListBox1", K::kListBox, "GroupBox1", {2, 16, 198, 442}, u""},
        Placement{"GroupBox7", K::kGroupBox, "GroupBox5", {230, 29, 169, 350},
                  u"Befehle für ausgewählte ..."},
        Placement{"GroupBox3", K::kGroupBox, "GroupBox7", {5, 20, 160, 44}, u"Status"},
        Placement{"Label_Status", K::kLabel, "GroupBox3", {74, 20, 18, 14}, u"???"},
        Placement{"GroupBox2", K::kGroupBox, "GroupBox7", {5, 72, 160, 170}, u"Befehle"},
        Placement{"Button_HIDInit", K::kButton, "GroupBox2", {20, 20, 122, 31}, u"HID-Init"},
        Placement{"Button_Ein", K::kButton, "GroupBox2", {20, 57, 122, 31}, u"EIN"},
        Placement{"Button_Aus", K::kButton, "GroupBox2", {20, 94, 122, 31}, u"AUS"},
        Placement{"ButtonReset", K::kButton, "GroupBox2", {20, 131, 122, 31}, u"RESET"},
        Placement{"GroupBox_Alias", K::kGroupBox, "GroupBox7", {5, 248, 160, 95}, u"Alias ändern"},
        Placement{"Edit_Alias", K::kEdit, "GroupBox_Alias", {9, 25, 142, 22}, u"Alias"},
        Placement{"Button_SetAlias", K::kButton, "GroupBox_Alias", {20, 53, 122, 31}, u"SET Alias"},
        Placement{"GroupBox6", K::kGroupBox, "GroupBox5", {230, 395, 169, 94},
                  u"Befehle für alle KL-USB"},
        Placement{"Button_Ein_alle", K::kButton, "GroupBox6", {20, 20, 122, 31}, u"alle EIN"},
        Placement{"Button_Aus_alle", K::kButton, "GroupBox6", {20, 57, 122, 31}, u"alle AUS"},
        Placement{"GroupBox4", K::kGroupBox, "", {8, 511, 417, 190}, u"Messages"},
        Placement{"Memo1", K::kMemo, "GroupBox4", {2, 16, 413, 172}, u""}};

// Names each case after its control; every control name is made of letters, digits and
// underscores, as test names require.
INSTANTIATE_TEST_SUITE_P(Window, HeadlessPlacementTest, ::testing::ValuesIn(kPlacements),
                         [](const auto& param) { return std::string(param.param.control); });

// Same table as HeadlessPlacementTest, but read through each driver, so only what a driver reports
// (bounds and text) is checked.
class PlacementTest : public WindowCaseTest<Placement> {
 protected:
  void SetUp() override { Open(); }
};

TEST_P(PlacementTest, ControlStandsWhereTheWindowShowsItWithItsCaption) {
  const Rect shown = driver->Bounds(GetCase().control);
  // Matches by identity with the form's own member rather than by name.
  if (form->FindControl(GetCase().control) == &form->Label_Status) {
    // The label sizes itself to its text in the backend's own font: only
    // where it stands is the design's.
    EXPECT_EQ(shown.left, GetCase().bounds.left);
    EXPECT_EQ(shown.top, GetCase().bounds.top);
  } else {
    EXPECT_EQ(shown, GetCase().bounds);
  }
  EXPECT_EQ(driver->Text(GetCase().control), GetCase().caption);
}

// Runs every placement on every registered driver; a case is named driver, underscore, control, so
// 20 placements give 20 cases per driver.
INSTANTIATE_TEST_SUITE_P(Window, PlacementTest,
                         ::testing::Combine(::testing::ValuesIn(kelvo::testing::RegisteredDrivers()),
                                            ::testing::ValuesIn(kPlacements)),
                         [](const auto& param) {
                           return std::get<0>(param.param).name + "_" +
                                  std::get<1>(param.param).control;
                         });

// The client size equals the status bar's right and bottom edges in kPlacements.
TEST_P(DesignTest, WindowHasItsTitleAndSize) {
  EXPECT_EQ(driver->WindowCaption(), u"KelvoUSB-C");
  EXPECT_EQ(driver->ClientSize(), (toolkit::Size{433, 724}));
}

// Config1 has a caption but is not shown; the other three items are.
TEST_P(DesignTest, MenuBarShowsItsItemsConfigHidden) {
  EXPECT_EQ(driver->MenuItemCaption("Help1"), u"Help");
  EXPECT_EQ(driver->MenuItemCaption("AliasNamen1"), u"Alias-Namen");
  EXPECT_EQ(driver->MenuItemCaption("exit1"), u"Exit");
  EXPECT_TRUE(driver->MenuItemShowing("Help1"));
  EXPECT_TRUE(driver->MenuItemShowing("AliasNamen1"));
  EXPECT_FALSE(driver->MenuItemShowing("Config1"));
  EXPECT_TRUE(driver->MenuItemShowing("exit1"));
}

// Drivers whose native menu leaves hidden items out cannot read Config1's caption, so the case is
// skipped rather than failed.
TEST_P(DesignTest, HiddenConfigItemKeepsItsCaption) {
  if (!driver->ReadsHiddenMenuItems()) {
    GTEST_SKIP() << "a hidden item is not in this backend's native menu: nothing shows its caption";
  }
  EXPECT_EQ(driver->MenuItemCaption("Config1"), u"Config");
}

// GroupBox_Alias and its edit start hidden even though kPlacements gives them bounds; the reset
// timer starts off.
TEST_P(DesignTest, StartStateBeforeAnyHandlerRanAsShown) {
  EXPECT_FALSE(driver->Showing("GroupBox_Alias"));
  EXPECT_FALSE(driver->Showing("Edit_Alias"));
  EXPECT_TRUE(driver->Showing("Memo1"));
  EXPECT_FALSE(driver->MultipleSelection("ListBox1"));
  EXPECT_FALSE(form->TimerReset.Enabled());
}

// Each control in ControlOrder must use the regular font, except GroupBox5, where only boldness is
// checked, and StatusBar1, which must use the system's font. Streaming the name labels whichever
// control fails.
TEST_F(HeadlessDesignTest, WindowHasItsTitleSizeAndFonts) {
  EXPECT_EQ(screen.Window().caption, u"KelvoUSB-C");
  EXPECT_EQ(screen.Window().clientSize, (toolkit::Size{433, 724}));
  EXPECT_TRUE(screen.Window().resizable);
  EXPECT_TRUE(screen.Window().systemChoosesPosition);
  const toolkit::Font regular{u"Tahoma", 12, false, false};
  for (const std::string& name : screen.ControlOrder()) {
    const toolkit::Font& font = screen.Native(name).font;
    if (name == "GroupBox5") {
      EXPECT_TRUE(font.bold);
    } else if (name == "StatusBar1") {
      EXPECT_TRUE(font.systemKind);
    } else {
      EXPECT_EQ(font, regular) << name;
    }
  }
}

// Hidden Config1 still holds its place in the menu order, but clicking it in the headless backend
// throws.
TEST_F(HeadlessDesignTest, MenuBarHoldsFourItemsConfigHidden) {
  EXPECT_EQ(screen.MenuOrder(), (std::vector<std::string>{"Help1", "AliasNamen1", "Config1", "exit1"}));
  EXPECT_EQ(screen.Menu("Help1").caption, u"Help");
  EXPECT_EQ(screen.Menu("AliasNamen1").caption, u"Alias-Namen");
  EXPECT_EQ(screen.Menu("Config1").caption, u"Config");
  EXPECT_EQ(screen.Menu("exit1").caption, u"Exit");
  EXPECT_FALSE(screen.Menu("Config1").visible);
  EXPECT_THROW(screen.ClickMenu("Config1"), std::logic_error);
}

// Attributes no driver reports: the alias edit's length limit, the list's row height, and the
// memo's editability, scroll bar and wrapping.
TEST_F(HeadlessDesignTest, StartStateBeforeAnyHandlerRan) {
  EXPECT_FALSE(screen.Native("GroupBox_Alias").visible);
  EXPECT_EQ(screen.Native("Edit_Alias").maxLength, 20);
  EXPECT_EQ(screen.Native("ListBox1").rowHeight, 14);
  EXPECT_FALSE(screen.Native("ListBox1").multiSelect);
  EXPECT_FALSE(screen.Native("Memo1").readOnly);
  EXPECT_TRUE(screen.Native("Memo1").verticalScrollBar);
  EXPECT_TRUE(screen.Native("Memo1").wordWrap);
  EXPECT_FALSE(form->TimerReset.Enabled());
}

// Turns the form's focus order into control names so whole sequences can be compared.
std::vector<std::string> FocusNames(const TForm1& form) {
  std::vector<std::string> names;
  for (const toolkit::Control* c : form.FocusOrder()) names.push_back(c->Name());
  return names;
}

// While GroupBox_Alias is hidden, its button and edit are left out. Showing it inserts
// Button_SetAlias and then Edit_Alias between ButtonReset and Memo1, and focus stays on ListBox1.
TEST_P(DesignTest, FocusOrderIncludesTheAliasControlsOnlyWhileTheirGroupShows) {
  EXPECT_EQ(FocusNames(*form),
            (std::vector<std::string>{"ListBox1", "Button_Ein_alle", "Button_Aus_alle", "Button_Ein",
                                      "Button_Aus", "Button_HIDInit", "ButtonReset", "Memo1"}));
  form->GroupBox_Alias.SetVisible(true);
  EXPECT_EQ(FocusNames(*form),
            (std::vector<std::string>{"ListBox1", "Button_Ein_alle", "Button_Aus_alle", "Button_Ein",
                                      "Button_Aus", "Button_HIDInit", "ButtonReset",
                                      "Button_SetAlias", "Edit_Alias", "Memo1"}));
  EXPECT_EQ(driver->Focused(), "ListBox1");
}

// A point in the window and the hint expected there, if any.
struct PointedHint {
  toolkit::Point at;  // in the window's client area
  const char16_t* hint;  // nullptr: none
};

// Names a case by its coordinates, since several cases expect the same hint.
void PrintTo(const PointedHint& place, std::ostream* out) {
  *out << place.at.x << "," << place.at.y;
}

// Points at places rather than controls and pins the hint's pause on the
// virtual clock: headless only.
class PointedHintOnVirtualTimeTest : public HeadlessDesignTest,
                                     public ::testing::WithParamInterface<PointedHint> {};

// The one hint expected at every point inside GroupBox7.
constexpr const char16_t* kStatusHint =
    u"zeigt den aktuellen Schaltzustand der in der Alias-Namensliste markierten Kelvo-USB";

// Shows the alias group first so points in its area land on it, then waits exactly the
// application's hint pause. Trace for the first case: GroupBox3's origin at 243,57 plus
// Label_Status's 74,20 plus 5 gives 322,82, five pixels inside the label. Points in GroupBox5,
// GroupBox1's frame, GroupBox6 or GroupBox4 show no hint at all. The ASSERT keeps the following
// line from reading an empty optional.
TEST_P(PointedHintOnVirtualTimeTest, EmptyPartsShowTheHintOfTheirGroupOrNone) {
  form->GroupBox_Alias.SetVisible(true);
  screen.MovePointerAt(GetParam().at);
  screen.Advance(app.HintPauseMs());
  if (GetParam().hint == nullptr) {
    EXPECT_FALSE(screen.Hint().has_value());
  } else {
    ASSERT_TRUE(screen.Hint().has_value());
    EXPECT_EQ(screen.Hint()->lines, Lines{GetParam().hint});
  }
}

// GroupBox5 at 8,8; GroupBox7 at +230,+29; its groups at +5,+20 / +72 / +248.
INSTANTIATE_TEST_SUITE_P(
    Places, PointedHintOnVirtualTimeTest,
    ::testing::Values(PointedHint{{243 + 74 + 5, 57 + 20 + 5}, kStatusHint},  // the status label
                      PointedHint{{243 + 3, 57 + 30}, kStatusHint},           // GroupBox3, left
                      PointedHint{{243 + 3, 109 + 5}, kStatusHint},           // GroupBox2, empty
                      PointedHint{{243 + 3, 285 + 5}, kStatusHint},           // alias group, empty
                      PointedHint{{238 + 165, 37 + 200}, kStatusHint},        // GroupBox7, right
                      PointedHint{{12, 12}, nullptr},                         // GroupBox5
                      PointedHint{{26, 40}, nullptr},                         // GroupBox1 frame
                      PointedHint{{240, 415}, nullptr},                       // GroupBox6
                      PointedHint{{10, 515}, nullptr}));                      // GroupBox4

// The list's hint holds two lines separated by CR LF; the button's hint holds escaped double
// quotes.
TEST_F(HeadlessDesignTest, ListHintIsTwoLinesJoinedByCrLf) {
  EXPECT_EQ(screen.Native("ListBox1").hint,
            u"alle im System angeschlossenene Kelvo-USB sind hier aufgelistet\r\n"
            u"alle Aktionen wirken nur auf die in dieser Alias-Namensliste markierten Kelvo-USB");
  EXPECT_EQ(screen.Native("Button_HIDInit").hint, u"sucht nach allen angeschlossenen \"Kelvo-USB\"");
}

// Bounds are recorded before the resize to 600 x 900. Only the status bar follows: it spans the
// new width and sits at 881, 900 minus its height of 19. Every other control keeps its place.
TEST_F(HeadlessDesignTest, ResizingMovesOnlyTheStatusBar) {
  std::map<std::string, Rect> before;
  for (const std::string& name : screen.ControlOrder()) before[name] = screen.Native(name).bounds;
  screen.Resize({600, 900});
  for (const std::string& name : screen.ControlOrder()) {
    if (name == "StatusBar1") continue;
    EXPECT_EQ(screen.Native(name).bounds, before[name]) << name;
  }
  EXPECT_EQ(screen.Native("StatusBar1").bounds, (Rect{0, 881, 600, 19}));
}

// Exit closes the window, and no dialog is shown on the way.
TEST_P(DesignTest, ExitClosesTheWindowWithoutAsking) {
  driver->ClickMenu("exit1");
  EXPECT_TRUE(driver->WindowGone());
  EXPECT_TRUE(driver->DialogTexts().empty());
}

INSTANTIATE_WINDOW_TESTS(DesignTest);

}  // namespace
}  // namespace kelvo::ui::testing
