/*
 * Checks the help text returned by HelpText(): 41 lines joined by CR LF, where each run of blanks
 * falls, and that certain quotes and umlauts are present. Then it checks that the Help menu item
 * shows this text on every driver and, headless, in an information form with a single OK button.
 * SplitAtCrLf and CountBlanks reduce the text to lines and per-line blank counts. These are
 * compared against kBlankLines and kCounts, which between them cover all 41 lines.
 */
#include <map>

#include "tests/ui/window_fixture.h"
#include "ui/help_text.h"

namespace kelvo::ui::testing {
namespace {

// Starts with one empty line, so empty text yields one empty line. Each CR LF pair opens a new
// line and skips its LF, while a lone CR or LF stays in the line. Examples: "a\r\nb" gives {"a",
// "b"} and "a\r\n" gives {"a", ""}.
Lines SplitAtCrLf(std::u16string_view text) {
  Lines lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.substr(i, 2) == u"\r\n") {
      lines.emplace_back();
      ++i;
    } else {
      lines.back().push_back(text[i]);
    }
  }
  return lines;
}

// Blank layout of one line; the defaulted == compares all three fields, inner runs in order.
struct BlankCounts {
  int leading = 0;
  std::vector<int> innerRuns;  // runs of two or more blanks, in order
  int trailing = 0;
  bool operator==(const BlankCounts&) const = default;
};

// Leading blanks are the index of the first non-blank, and trailing blanks are what follows the
// last non-blank. Inner runs are counted only between those two, so the final run is always
// flushed by the last non-blank, and single blanks between words are not recorded. Example: "  a
// b c " gives 2, {2}, 1. It is given only lines from kCounts; lines holding one blank are checked
// against kBlankLines.
BlankCounts CountBlanks(std::u16string_view line) {
  BlankCounts counts;
  const std::size_t first = line.find_first_not_of(u' ');
  const std::size_t last = line.find_last_not_of(u' ');
  counts.leading = static_cast<int>(first);
  counts.trailing = static_cast<int>(line.size() - 1 - last);
  int run = 0;
  for (std::size_t i = first; i <= last; ++i) {
    if (line[i] == u' ') {
      ++run;
      continue;
    }
    if (run >= 2) counts.innerRuns.push_back(run);
    run = 0;
  }
  return counts;
}

// Lines that look empty and hold one blank.
const std::vector<int> kBlankLines{2, 4, 5, 7, 13, 14, 16, 20, 24, 29, 33, 35, 41};

// Line number -> blanks at the start, inner runs, blanks at the end.
const std::map<int, BlankCounts> kCounts{
    {1, {0, {}, 0}},   {3, {1, {}, 0}},   {6, {1, {}, 0}},           {8, {3, {}, 0}},
    {9, {3, {}, 0}},   {10, {4, {}, 0}},  {11, {4, {}, 0}},          {12, {4, {}, 1}},
    {15, {3, {}, 0}},  {17, {5, {34}, 0}}, {18, {5, {5, 15}, 0}},   {19, {5, {41, 27}, 0}},
    {21, {5, {2, 2, 7}, 0}}, {22, {5, {2, 2, 5}, 0}}, {23, {5, {2, 2, 3}, 8}},
    {25, {5, {}, 0}},  {26, {5, {}, 0}},  {27, {5, {}, 0}},          {28, {5, {}, 0}},
    {30, {5, {}, 0}},  {31, {5, {}, 10}}, {32, {5, {}, 0}},          {34, {5, {}, 0}},
    {36, {5, {}, 0}},  {37, {4, {}, 0}},  {38, {4, {}, 0}},          {39, {4, {}, 0}},
    {40, {4, {}, 0}},
};

TEST(HelpText, HasFortyOneLinesJoinedByCrLfAndNoBreakAfterTheLast) {
  const std::u16string_view text = HelpText();
  EXPECT_EQ(SplitAtCrLf(text).size(), 41u);
  EXPECT_NE(text.substr(text.size() - 2), u"\r\n");
  // No bare CR or LF anywhere.
  std::size_t crs = 0;
  std::size_t lfs = 0;
  for (char16_t c : text) {
    crs += c == u'\r';
    lfs += c == u'\n';
  }
  EXPECT_EQ(crs, 40u);
  EXPECT_EQ(lfs, 40u);
}

// Table numbers start at 1, hence number - 1; at() throws if the text has fewer lines.
TEST(HelpText, LinesThatLookEmptyHoldOneBlank) {
  const Lines lines = SplitAtCrLf(HelpText());
  for (int number : kBlankLines) EXPECT_EQ(lines.at(number - 1), u" ") << "line " << number;
}

// The table sizes, 28 and 13, must add up to the 41 lines.
TEST(HelpText, EveryBlankStandsWhereTheTableSays) {
  const Lines lines = SplitAtCrLf(HelpText());
  ASSERT_EQ(kCounts.size() + kBlankLines.size(), 41u);
  for (const auto& [number, expected] : kCounts) {
    EXPECT_EQ(CountBlanks(lines.at(number - 1)), expected) << "line " << number;
  }
}

TEST(HelpText, KeepsItsQuotesAndUmlauts) {
  const Lines lines = SplitAtCrLf(HelpText());
  EXPECT_EQ(lines[0], u"Aufruf von \"KelvoUSB-C\"");
  EXPECT_EQ(lines[39], u"    - 20 = Fehler in den Parametern");
  EXPECT_NE(lines[14].find(u"\"Büro-KL3\""), std::u16string::npos);
}

// No SetUp: each test adds its boxes before opening.
class HelpDialogTest : public WindowTest {};

// Calls are cleared after opening so only what the Help item triggers is recorded. The OK answer
// is queued before the click so the modal box returns. Each LF that lacks a CR gets one inserted
// before it, and at moves along so it points at the LF again. The expected text is the title and
// ": " before the help text; showing help makes no library calls.
TEST_P(HelpDialogTest, HelpShowsTheTextUnderItsTitle) {
  AddBoxes({u"A"});
  Open();
  io.ClearCalls();
  driver->AnswerNextDialog(toolkit::ModalResult::kOk);
  driver->ClickMenu("Help1");
  const Lines shown = driver->DialogTexts();
  ASSERT_EQ(shown.size(), 1u);
  // The lines as the form shows them; a backend may break them with LF alone.
  std::u16string text = shown[0];
  for (std::size_t at = text.find(u'\n'); at != std::u16string::npos; at = text.find(u'\n', at + 2)) {
    if (at == 0 || text[at - 1] != u'\r') text.insert(at++, 1, u'\r');
  }
  EXPECT_EQ(SplitAtCrLf(text), SplitAtCrLf(u"Informationen: " + std::u16string(HelpText())));
  EXPECT_TRUE(io.Calls().empty());
}

INSTANTIATE_WINDOW_TESTS(HelpDialogTest);

// Reads the message form as the model handed it over: headless only.
using HeadlessHelpDialogTest = HeadlessWindowTest;

// Reads the message form as passed to the backend: its type, title, unchanged text, and one OK
// button that is both default and cancel.
TEST_F(HeadlessHelpDialogTest, HelpShowsTheTextInTheInformationFormWithOneOk) {
  AddBoxes({u"A"});
  Open();
  io.ClearCalls();
  screen.ClickMenu("Help1");
  ASSERT_EQ(screen.Dialogs().size(), 1u);
  const toolkit::MessageForm& shown = screen.Dialogs()[0].form;
  EXPECT_EQ(shown.type, toolkit::DialogType::kInformation);
  EXPECT_EQ(shown.title, u"Informationen");
  EXPECT_EQ(shown.text, HelpText());
  ASSERT_EQ(shown.buttons.size(), 1u);
  EXPECT_EQ(shown.buttons[0].caption, u"OK");
  EXPECT_TRUE(shown.buttons[0].isDefault);
  EXPECT_TRUE(shown.buttons[0].isCancel);
  EXPECT_TRUE(shown.centredOnScreen);
  EXPECT_TRUE(io.Calls().empty());
}

// The text does not depend on any box being found.
TEST_F(HeadlessHelpDialogTest, TheTextIsTheSameWithoutBoxes) {
  Open();
  screen.ClickMenu("Help1");
  EXPECT_EQ(screen.Dialogs().at(0).form.text, HelpText());
}

}  // namespace
}  // namespace kelvo::ui::testing
