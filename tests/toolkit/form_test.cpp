/*
 * Checks the Form built from the test design against the headless backend. It covers which native
 * controls, menu items and fonts reach the backend, the focus order and Tab movement, clicks and
 * keys on buttons, resize alignment, status panels, auto-sized labels, the Run loop and input
 * after Close. Tests read back the backend's native records by control name, and most call
 * ShowForm before they send input.
 */
#include <string>
#include <vector>

#include "tests/toolkit/test_form.h"

namespace kelvo::toolkit::testing {
namespace {

// Keeps the controls' order, so a focus order can be compared as strings.
std::vector<std::string> Names(const std::vector<Control*>& controls) {
  std::vector<std::string> names;
  for (const Control* c : controls) names.push_back(c->Name());
  return names;
}

TEST_F(ToolkitTest, EveryDesignedControlReachesTheBackendParentsFirst) {
  std::vector<std::string> designed;
  for (const ControlDesign& row : kTestControls) designed.emplace_back(row.name);
  // The backend receives the controls in exactly the design table's order.
  EXPECT_EQ(screen.ControlOrder(), designed);
  EXPECT_EQ(screen.Native("Inner").parent, screen.Native("Outer").id);
  EXPECT_EQ(screen.Native("Inner").bounds, (Rect{10, 20, 100, 100}));
  EXPECT_EQ(screen.Native("Outer").font, (Font{u"Tahoma", 12, true, false}));
  EXPECT_EQ(screen.Native("List").font, (Font{u"Tahoma", 12, false, false}));
  EXPECT_TRUE(screen.Native("Bar").font.systemKind);
  EXPECT_EQ(screen.Window().caption, u"Test");
}

TEST_F(ToolkitTest, AControlWhoseParentIsDesignedLaterIsRejected) {
  // The child names a parent that does not come before it in the table, so constructing the Form
  // throws std::invalid_argument.
  constexpr std::array<ControlDesign, 1> orphan{{{.name = "Child", .parent = "Later"}}};
  FormDesign design = kTestDesign;
  design.controls = orphan;
  EXPECT_THROW(Form(app, design), std::invalid_argument);
}

TEST_F(ToolkitTest, MenuItemsKeepTheirOrderAndStartVisibility) {
  EXPECT_EQ(screen.MenuOrder(), (std::vector<std::string>{"Shown", "Secret"}));
  EXPECT_FALSE(screen.Menu("Secret").visible);
  // A menu item that is not visible cannot be clicked.
  EXPECT_THROW(screen.ClickMenu("Secret"), std::logic_error);
  form->GetMenuItem("Secret").SetVisible(true);
  EXPECT_TRUE(screen.Menu("Secret").visible);
}

TEST_F(ToolkitTest, FocusOrderFollowsTabOrderDepthFirstOverShowingControls) {
  EXPECT_EQ(Names(form->FocusOrder()),
            (std::vector<std::string>{"OuterButton", "InnerButton", "List", "Log"}));
  Get<Control>("Hidden").SetVisible(true);
  // Name is left out while Hidden is not visible, and comes in after List once Hidden is shown.
  EXPECT_EQ(Names(form->FocusOrder()),
            (std::vector<std::string>{"OuterButton", "InnerButton", "List", "Name", "Log"}));
}

TEST_F(ToolkitTest, ShowingTheWindowFocusesTheFirstControlAndTabMovesOn) {
  ShowForm();
  EXPECT_EQ(screen.Focused(), "OuterButton");
  screen.PressTab();
  EXPECT_EQ(screen.Focused(), "InnerButton");
  screen.PressTab(true);
  screen.PressTab(true);
  // Going back twice from InnerButton wraps past the first control to the last one, Log.
  EXPECT_EQ(screen.Focused(), "Log");
}

TEST_F(ToolkitTest, FocusCannotGoToAHiddenControlAndLeavesOneThatIsHidden) {
  ShowForm();
  // SetFocus returns false and the focus stays where it was.
  EXPECT_FALSE(form->SetFocus(Get<Control>("Name")));
  EXPECT_EQ(screen.Focused(), "OuterButton");
  Get<Control>("Hidden").SetVisible(true);
  EXPECT_TRUE(form->SetFocus(Get<Control>("Name")));
  Get<Control>("Hidden").SetVisible(false);
  // Hiding the container of the focused control leaves no control focused, which reads as an empty
  // name.
  EXPECT_EQ(screen.Focused(), "");
}

TEST_F(ToolkitTest, ClickingAButtonFocusesItAndFiresItsClick) {
  int clicks = 0;
  Get<Button>("InnerButton").onClick = [&](Component& sender) {
    EXPECT_EQ(sender.Name(), "InnerButton");
    ++clicks;
  };
  ShowForm();
  screen.Click("InnerButton");
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(screen.Focused(), "InnerButton");
}

TEST_F(ToolkitTest, HiddenControlsCannotBeClicked) {
  ShowForm();
  // Spare is not shown, so a click on it throws std::logic_error.
  EXPECT_THROW(screen.Click("Spare"), std::logic_error);
}

TEST_F(ToolkitTest, DoubleClickReportsTheShiftStateOfItsInputEvent) {
  std::vector<bool> shifts;
  Get<Control>("Bar").onDoubleClick = [&](Component&, ShiftState s) { shifts.push_back(s.shift); };
  ShowForm();
  screen.DoubleClick("Bar");
  screen.DoubleClick("Bar", ShiftState{.shift = true});
  // Each double click hands its own shift state to the handler.
  EXPECT_EQ(shifts, (std::vector<bool>{false, true}));
}

TEST_F(ToolkitTest, DeviceChangeReachesTheFormWithItsKind) {
  std::vector<DeviceChangeKind> kinds;
  form->onDeviceChange = [&](DeviceChangeKind kind) { kinds.push_back(kind); };
  screen.DeviceChange(DeviceChangeKind::kRemoved);
  screen.DeviceChange(DeviceChangeKind::kOther);
  screen.DeviceChange(DeviceChangeKind::kArrived);
  EXPECT_EQ(kinds, (std::vector<DeviceChangeKind>{DeviceChangeKind::kRemoved,
                                                  DeviceChangeKind::kOther,
                                                  DeviceChangeKind::kArrived}));
}

struct ButtonKeyCase {
  char16_t key;
  int clicks;
};

class ButtonKeyTest : public ToolkitTest, public ::testing::WithParamInterface<ButtonKeyCase> {};

TEST_P(ButtonKeyTest, EnterAndSpaceOnAFocusedButtonClickItOtherKeysDoNot) {
  int clicks = 0;
  form->Get<Button>("OuterButton").onClick = [&](Component&) { ++clicks; };
  ShowForm();
  ASSERT_TRUE(form->SetFocus(form->Get<Button>("OuterButton")));
  screen.Type(std::u16string(1, GetParam().key));
  EXPECT_EQ(clicks, GetParam().clicks);
  // Only Enter and Space click the focused button. A typed tab character does not move the focus
  // either.
  EXPECT_EQ(screen.Focused(), "OuterButton");
}

INSTANTIATE_TEST_SUITE_P(Keys, ButtonKeyTest,
                         ::testing::Values(ButtonKeyCase{u'\r', 1}, ButtonKeyCase{u' ', 1},
                                           ButtonKeyCase{u'a', 0}, ButtonKeyCase{u'\b', 0},
                                           ButtonKeyCase{u'\t', 0}));

// Hidden is shown first so that Name can take the focus; Enter in the edit then clicks none of the
// three buttons.
TEST_F(ToolkitTest, EnterInAnEditClicksNoButton) {
  int clicks = 0;
  for (const char* name : {"Spare", "InnerButton", "OuterButton"}) {
    form->Get<Button>(name).onClick = [&](Component&) { ++clicks; };
  }
  form->Get<Control>("Hidden").SetVisible(true);
  ShowForm();
  ASSERT_TRUE(form->SetFocus(form->Get<Edit>("Name")));
  screen.Type(u"\r");
  EXPECT_EQ(clicks, 0);
}

TEST_F(ToolkitTest, ResizingMovesOnlyTheBottomAlignedControl) {
  ShowForm();
  screen.Resize({500, 400});
  EXPECT_EQ(screen.Native("Bar").bounds, (Rect{0, 380, 500, 20}));
  EXPECT_EQ(screen.Native("Outer").bounds, (Rect{10, 10, 200, 200}));
  // Only Bar follows the new size: it is bottom-aligned at 400 - 20 = 380 and spans the full 500
  // width. Outer and Log keep their design bounds.
  EXPECT_EQ(screen.Native("Log").bounds, (Rect{10, 215, 200, 60}));
}

TEST_F(ToolkitTest, StatusPanelsKeepTheirWidthsAndTexts) {
  Get<StatusBar>("Bar").SetPanelText(0, u"V1.0");
  // Panel 0 keeps its width of 100 when its text is set, and panel 1 keeps its empty text.
  EXPECT_EQ(screen.Native("Bar").panels,
            (std::vector<StatusPanel>{{100, u"V1.0"}, {200, u""}}));
}

TEST_F(ToolkitTest, AutoSizedLabelKeepsItsLeftEdgeWhenItsTextChanges) {
  Label& label = Get<Label>("InnerLabel");
  EXPECT_EQ(screen.Native("InnerLabel").bounds, (Rect{5, 5, 18, 14}));
  label.SetText(u"ON");
  // The width follows the text, from 18 to 12 for "ON", while left and top stay at 5.
  EXPECT_EQ(screen.Native("InnerLabel").bounds, (Rect{5, 5, 12, 14}));
  EXPECT_EQ(screen.Native("InnerLabel").text, u"ON");
}

TEST_F(ToolkitTest, RunShowsTheWindowAndServesTheScriptUntilClosed) {
  int closes = 0;
  form->onClose = [&](Component&) { ++closes; };
  bool shownDuringLoop = false;
  // Run shows the window and then runs the script steps in turn. The third step must not run,
  // because the second closed the window.
  screen.Script({[&](headless::HeadlessBackend& s) { shownDuringLoop = s.Window().shown; },
                 [](headless::HeadlessBackend& s) { s.CloseWindow(); },
                 [](headless::HeadlessBackend&) { FAIL() << "step after the window closed"; }});
  app.Run();
  EXPECT_TRUE(shownDuringLoop);
  EXPECT_TRUE(screen.Window().closed);
  // The close handler fires exactly once.
  EXPECT_EQ(closes, 1);
}

TEST_F(ToolkitTest, InputAfterClosingIsIgnored) {
  int clicks = 0;
  Get<Button>("OuterButton").onClick = [&](Component&) { ++clicks; };
  ShowForm();
  form->Close();
  // A click delivered after Close reaches no handler, and the application reports that it has
  // finished.
  app.Deliver(ClickInput{Get<Button>("OuterButton").Id()});
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(app.Finished());
}

}  // namespace
}  // namespace kelvo::toolkit::testing
