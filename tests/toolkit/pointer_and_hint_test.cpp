/*
 * Tests pointer hover events, hit testing and hint display on the shared test form, driving a
 * headless pointer and a virtual clock. PointerTest logs every enter and leave callback of four
 * controls as a string in arrival order, so a test can compare the whole sequence at once.
 * HintTest is run once per HintCase and checks which text, if any, shows after the hint pause.
 * HintTimingTest sets a hide pause of 100000 ms so each timing edge can be checked to the
 * millisecond. Each fixture sets its handlers or hint settings before calling ShowForm.
 */
#include <string>
#include <vector>

#include "tests/toolkit/test_form.h"

namespace kelvo::toolkit::testing {
namespace {

class PointerTest : public ToolkitTest {
 protected:
  std::vector<std::string> events;

  void SetUp() override {
    // Only these four controls get handlers, so hovering any other control adds nothing to the
    // log.
    for (const char* name : {"Outer", "Inner", "InnerButton", "OuterButton"}) {
      Control& c = Get<Control>(name);
      // The name is captured by value; it points at a string literal, which outlives the fixture.
      c.onMouseEnter = [this, name](Component&) { events.push_back(std::string("enter ") + name); };
      c.onMouseLeave = [this, name](Component&) { events.push_back(std::string("leave ") + name); };
    }
    // The handlers are in place before the form shows, so the very first pointer move is already
    // logged.
    ShowForm();
  }
};

// Only one control counts as hovered at a time: entering OuterButton first leaves Outer, and
// coming back leaves the button before Outer is entered again.
TEST_F(PointerTest, MovingOntoAControlInsideLeavesTheEnclosingOne) {
  screen.MovePointerTo("Outer");
  screen.MovePointerTo("OuterButton");
  screen.MovePointerTo("Outer");
  screen.MovePointerOffControls();
  EXPECT_EQ(events, (std::vector<std::string>{"enter Outer", "leave Outer", "enter OuterButton",
                                              "leave OuterButton", "enter Outer", "leave Outer"}));
}

// In form coordinates InnerButton spans 25..105 by 70..100 and InnerLabel 25..43 by 35..49, so
// (30,75) hits the button and (22,32) falls inside Inner but left of its label. Hidden would cover
// 20..120 by 140..200, but it is invisible. (295,5) lies above and right of every control, so the
// result is null.
TEST_F(PointerTest, HitTestingFindsTheInnermostShowingControl) {
  // Outer at 10,10; Inner at +10,+20; its button at +5,+40.
  screen.MovePointerAt({30, 75});
  EXPECT_EQ(form->ControlUnderPointer()->Name(), "InnerButton");
  screen.MovePointerAt({22, 32});
  EXPECT_EQ(form->ControlUnderPointer()->Name(), "Inner");
  // The hidden group's place belongs to Outer.
  screen.MovePointerAt({30, 150});
  EXPECT_EQ(form->ControlUnderPointer()->Name(), "Outer");
  screen.MovePointerAt({295, 5});
  EXPECT_EQ(form->ControlUnderPointer(), nullptr);
}

// The second move onto the same control changes nothing and sends no events.
TEST_F(PointerTest, RestingOnTheSameControlSendsNoFurtherEvents) {
  screen.MovePointerTo("Inner");
  screen.MovePointerTo("Inner");
  EXPECT_EQ(events, std::vector<std::string>{"enter Inner"});
}

struct HintCase {
  const char* control;
  const char16_t* expected;  // nullptr: no hint shows
};

class HintTest : public ToolkitTest, public ::testing::WithParamInterface<HintCase> {
 protected:
  void SetUp() override {
    app.SetShowHint(true);
    ShowForm();
  }
};

// InnerLabel has no hint of its own, so it shows Inner's. Outer and OuterButton have no hint
// anywhere up their chain, so nothing shows.
TEST_P(HintTest, ControlShowsItsOwnOrItsNearestEnclosingHint) {
  screen.MovePointerTo(GetParam().control);
  // Advancing by exactly the pause is enough for the hint to appear.
  screen.Advance(app.HintPauseMs());
  if (GetParam().expected == nullptr) {
    EXPECT_FALSE(screen.Hint().has_value());
  } else {
    ASSERT_TRUE(screen.Hint().has_value());
    EXPECT_EQ(screen.Hint()->lines, std::vector<std::u16string>{GetParam().expected});
  }
}

INSTANTIATE_TEST_SUITE_P(Hints, HintTest,
                         ::testing::Values(HintCase{"InnerButton", u"button hint"},
                                           HintCase{"InnerLabel", u"inner hint"},
                                           HintCase{"Inner", u"inner hint"},
                                           HintCase{"OuterButton", nullptr},
                                           HintCase{"Outer", nullptr}));

class HintTimingTest : public ToolkitTest {
 protected:
  void SetUp() override {
    app.SetShowHint(true);
    // The long hide pause keeps the hint up long enough to check both edges of its lifetime.
    app.SetHintHidePauseMs(100000);
    ShowForm();
  }
};

// The hint appears exactly at the pause and not one millisecond earlier. It goes away exactly
// 100000 ms after shownAtMs.
TEST_F(HintTimingTest, HintShowsAfterThePauseAndStaysForTheHidePause) {
  screen.MovePointerTo("InnerButton");
  screen.Advance(app.HintPauseMs() - 1);
  EXPECT_FALSE(screen.Hint().has_value());
  screen.Advance(1);
  ASSERT_TRUE(screen.Hint().has_value());
  const std::uint64_t shownAt = screen.Hint()->shownAtMs;
  screen.Advance(99999);
  EXPECT_TRUE(screen.Hint().has_value());
  screen.Advance(1);
  EXPECT_FALSE(screen.Hint().has_value());
  EXPECT_EQ(screen.NowMs() - shownAt, 100000u);
}

// Leaving the control removes a hint that is showing without waiting for the hide pause.
TEST_F(HintTimingTest, MovingAwayHidesTheHintAtOnce) {
  screen.MovePointerTo("InnerButton");
  screen.Advance(app.HintPauseMs());
  screen.MovePointerTo("Outer");
  EXPECT_FALSE(screen.Hint().has_value());
}

// The visible menu item "Shown" has a hint, yet even after the full hide pause none appears.
TEST_F(HintTimingTest, MenuItemHintsShowNowhere) {
  screen.MovePointerTo("InnerButton");
  screen.Advance(app.HintPauseMs());
  screen.MovePointerOffControls();  // onto the menu bar
  screen.Advance(100000);
  EXPECT_FALSE(screen.Hint().has_value());
}

// A lone carriage return with no line feed still splits the hint into separate lines.
TEST_F(HintTimingTest, HintTextWithABareCarriageReturnShowsAsTwoLines) {
  Get<Control>("InnerButton").SetHint(u"first\rsecond");
  screen.MovePointerTo("InnerButton");
  screen.Advance(app.HintPauseMs());
  ASSERT_TRUE(screen.Hint().has_value());
  EXPECT_EQ(screen.Hint()->lines, (std::vector<std::u16string>{u"first", u"second"}));
}

TEST_F(HintTimingTest, NoHintWhileHintsAreOff) {
  app.SetShowHint(false);
  screen.MovePointerTo("InnerButton");
  screen.Advance(app.HintPauseMs());
  EXPECT_FALSE(screen.Hint().has_value());
}

}  // namespace
}  // namespace kelvo::toolkit::testing
