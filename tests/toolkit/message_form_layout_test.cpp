// Where the icon, the text and the buttons of a message form go.
#include "toolkit/message_form_layout.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>

namespace kelvo::toolkit {
namespace {

// True when the rectangle lies wholly within a client area whose origin is 0,0; ending exactly on
// the right or bottom edge still counts as inside.
bool Inside(const Rect& part, const Size& client) {
  return part.left >= 0 && part.top >= 0 && part.left + part.width <= client.width &&
         part.top + part.height <= client.height;
}

struct LayoutCase {
  const char* name;
  // Built positionally below as text size, character unit, icon size and caption widths.
  MessageFormMetrics metrics;
};

void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

// Tahoma 8 pt at 96 dpi: 6 × 13 per character, a 32-pixel icon.
constexpr Size kUnit{6, 13};
constexpr Size kIcon{32, 32};

class MessageFormLayoutFor : public ::testing::TestWithParam<LayoutCase> {
 protected:
  // Laid out once for each test from the case's metrics. The tests check relations between the
  // parts, not exact positions.
  MessageFormLayout layout_ = LayOutMessageForm(GetParam().metrics);
};

TEST_P(MessageFormLayoutFor, KeepsEveryPartInsideTheForm) {
  EXPECT_TRUE(Inside(layout_.icon, layout_.client));
  EXPECT_TRUE(Inside(layout_.text, layout_.client));
  for (const Rect& button : layout_.buttons) EXPECT_TRUE(Inside(button, layout_.client));
}

TEST_P(MessageFormLayoutFor, PutsTheTextBesideTheIconAtItsTop) {
  EXPECT_EQ(layout_.text.top, layout_.icon.top);
  // Strictly greater, so there is a gap between the icon and the text.
  EXPECT_GT(layout_.text.left, layout_.icon.left + layout_.icon.width);
  EXPECT_EQ(layout_.text.width, GetParam().metrics.textSize.width);
  EXPECT_EQ(layout_.text.height, GetParam().metrics.textSize.height);
}

TEST_P(MessageFormLayoutFor, CentresOneRowOfEqualButtonsBelowIconAndText) {
  ASSERT_EQ(layout_.buttons.size(), GetParam().metrics.captionWidths.size());
  const Rect& first = layout_.buttons.front();
  const Rect& last = layout_.buttons.back();
  const int leftGap = first.left;
  const int rightGap = layout_.client.width - (last.left + last.width);
  // The row is centred: the two outer gaps may differ by at most one pixel, which allows for an
  // odd leftover pixel.
  EXPECT_LE(std::abs(leftGap - rightGap), 1);
  // The buttons must start below whichever of the text and the icon ends lower.
  const int lowestAbove =
      std::max(layout_.text.top + layout_.text.height, layout_.icon.top + layout_.icon.height);
  for (const Rect& button : layout_.buttons) {
    EXPECT_EQ(button.top, first.top);
    EXPECT_EQ(button.width, first.width);
    EXPECT_GT(button.top, lowestAbove);
  }
  for (std::size_t i = 1; i < layout_.buttons.size(); ++i) {
    // Each button starts after the one before it ends, so neighbouring buttons neither touch nor
    // overlap.
    EXPECT_GT(layout_.buttons[i].left, layout_.buttons[i - 1].left + layout_.buttons[i - 1].width);
  }
}

TEST_P(MessageFormLayoutFor, GivesEveryCaptionRoomOnItsButton) {
  for (std::size_t i = 0; i < layout_.buttons.size(); ++i) {
    // Strictly wider than its caption, which leaves a margin.
    EXPECT_GT(layout_.buttons[i].width, GetParam().metrics.captionWidths[i]);
  }
}

// In ShortTextWiderButtons the buttons are wider than the text, LongCaption has one 180-pixel
// caption, and LargeFont changes the unit and the icon too. The last argument uses each case's
// name as the test's name.
INSTANTIATE_TEST_SUITE_P(
    Forms, MessageFormLayoutFor,
    ::testing::Values(LayoutCase{"OneLineWithOk", {{120, 13}, kUnit, kIcon, {12}}},
                      LayoutCase{"HelpTextWithOk", {{640, 533}, kUnit, kIcon, {12}}},
                      LayoutCase{"QuestionWithYesAndNo", {{220, 156}, kUnit, kIcon, {14, 26}}},
                      LayoutCase{"ShortTextWiderButtons", {{10, 13}, kUnit, kIcon, {20, 26}}},
                      LayoutCase{"LongCaption", {{200, 13}, kUnit, kIcon, {180}}},
                      LayoutCase{"LargeFont", {{900, 700}, {9, 20}, {48, 48}, {18, 39}}}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(MessageFormLayout, GrowsToTheTextOrToTheButtonsWhicheverIsWider) {
  const MessageFormLayout wide = LayOutMessageForm({{640, 13}, kUnit, kIcon, {12}});
  const MessageFormLayout narrow = LayOutMessageForm({{10, 13}, kUnit, kIcon, {14, 26}});
  // The wide text sets the width: the text's left edge, plus its 640 width, plus a right margin
  // equal to the icon's left margin.
  EXPECT_EQ(wide.client.width, wide.text.left + 640 + wide.icon.left);
  const Rect& lastButton = narrow.buttons.back();
  EXPECT_GT(narrow.client.width, narrow.text.left + 10 + narrow.icon.left);
  // For the narrow text the button row sets the width, with a right margin equal to the left
  // margin of the first button.
  EXPECT_EQ(narrow.client.width, lastButton.left + lastButton.width + narrow.buttons[0].left);
}

TEST(MessageFormLayout, PutsTheButtonsBelowTheTallerOfIconAndText) {
  const MessageFormLayout tall = LayOutMessageForm({{200, 300}, kUnit, kIcon, {12}});
  const MessageFormLayout low = LayOutMessageForm({{200, 13}, kUnit, kIcon, {12}});
  // The gap above the buttons is the same whether the 300-high text or the 32-high icon ends
  // lower.
  EXPECT_EQ(tall.buttons[0].top - (tall.text.top + 300), low.buttons[0].top - (low.icon.top + 32));
}

}  // namespace
}  // namespace kelvo::toolkit
