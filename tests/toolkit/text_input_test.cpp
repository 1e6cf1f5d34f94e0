/*
 * Tests the Edit and Memo controls against the headless backend's native fields. Each test drives
 * input through the screen (clicks, Tab, keys and typed characters) and then checks both what the
 * native field shows and what the model reports. EditTest makes the Hidden group visible so that
 * Name can take focus, and it records every character passed to onKeyPress before the form shows.
 * The parameterized cases cover caret placement, deletion and the five-character limit. The other
 * tests cover selection, handlers that swallow or change keys, text set by the program, memo lines
 * and SplitMemoText.
 */
#include <string>
#include <vector>

#include "tests/toolkit/test_form.h"

namespace kelvo::toolkit::testing {
namespace {

using headless::EditKey;

class EditTest : public ToolkitTest {
 protected:
  // The base class is constructed first, so the form already exists when this reference is bound.
  Edit& edit = Get<Edit>("Name");
  std::u16string seenKeys;

  void SetUp() override {
    // Name lies inside Hidden, which starts invisible, so it could not take focus or clicks
    // without this.
    Get<Control>("Hidden").SetVisible(true);
    // This is the default recorder; some tests replace it with their own handler.
    edit.onKeyPress = [this](Component&, char16_t& key) { seenKeys.push_back(key); };
    ShowForm();
  }
  const std::u16string& Shown() { return screen.Native("Name").text; }
};

// One editing session in the field "Name" (text "Alias", at most five
// characters): how the user gets in, then keys and typing, as a native
// edit field takes them.
struct EditingCase {
  const char* name;
  std::u16string start;  // the program's text before the user comes
  int clickAt;           // -1: the focus comes by Tab (all selected); else the caret's place
  std::vector<EditKey> keys;
  // A backspace is typed as \b and Enter as \r.
  std::u16string typed;
  std::u16string expected;
};

class EditingCases : public EditTest, public ::testing::WithParamInterface<EditingCase> {};

TEST_P(EditingCases, TheModelHoldsWhatTheFieldShows) {
  const EditingCase& c = GetParam();
  edit.SetText(c.start);
  if (c.clickAt < 0) {
    // Tab order is followed from OuterButton, trying at most five presses. The assertion stops the
    // case if Name is never reached.
    form->SetFocus(Get<Control>("OuterButton"));
    for (int i = 0; i < 5 && screen.Focused() != "Name"; ++i) screen.PressTab();
    ASSERT_EQ(screen.Focused(), "Name");
  } else {
    screen.ClickInto("Name", static_cast<std::size_t>(c.clickAt));
  }
  for (EditKey key : c.keys) screen.PressKey(key);
  screen.Type(c.typed);
  EXPECT_EQ(Shown(), c.expected);
  EXPECT_EQ(edit.Text(), c.expected);
}

// In these cases the caret counts characters from the left. For example, a click at 2 in "Alias"
// falls between "Al" and "ias", so a backspace leaves "Aias". With "Alas" at caret 2, typing "ix"
// inserts 'i' to reach five characters, and the limit then refuses 'x'. The last argument turns
// each case's name into its test name, so names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Caret, EditingCases,
    ::testing::Values(
        EditingCase{"ClickIntoTheMiddleThenBackspace", u"Alias", 2, {}, u"\b", u"Aias"},
        EditingCase{"ClickAtTheStartThenBackspaceDoesNothing", u"Alias", 0, {}, u"\b", u"Alias"},
        EditingCase{"TypingAtTheClickedPlace", u"Alis", 3, {}, u"a", u"Alias"},
        EditingCase{"HomeThenTyping", u"lias", 4, {EditKey::kHome}, u"A", u"Alias"},
        EditingCase{"EndThenTyping", u"Alia", 0, {EditKey::kEnd}, u"s", u"Alias"},
        EditingCase{"ArrowsThenTyping", u"Alas", 4,
                    {EditKey::kLeft, EditKey::kLeft, EditKey::kLeft, EditKey::kRight}, u"i",
                    u"Alias"},
        EditingCase{"DeleteAtTheStart", u"xAlias", 0, {EditKey::kDelete}, u"", u"Alias"},
        EditingCase{"DeleteAtTheEndDoesNothing", u"Alias", 5, {EditKey::kDelete}, u"", u"Alias"},
        EditingCase{"BackspaceAtTheEnd", u"Aliass", 6, {}, u"\b", u"Alias"},
        EditingCase{"TabSelectsAllAndTypingReplacesIt", u"Alias", -1, {}, u"ab", u"ab"},
        EditingCase{"TabSelectsAllAndBackspaceEmptiesIt", u"Alias", -1, {}, u"\b", u""},
        EditingCase{"AtTheLimitTypingInTheMiddleIsRefused", u"Alias", 2, {}, u"x", u"Alias"},
        EditingCase{"BelowTheLimitTypingInTheMiddleFillsIt", u"Alas", 2, {}, u"ix", u"Alias"},
        EditingCase{"EnterInsertsNothing", u"Alias", 2, {}, u"\r", u"Alias"}),
    [](const ::testing::TestParamInfo<EditingCase>& param) { return param.param.name; });

// The click drops the selection and puts the caret after "Ali", so the backspace removes 'i'.
TEST_F(EditTest, ClickingAfterTheProgramSelectedAllPlacesTheCaret) {
  form->SetFocus(edit);  // the program's focus move selects the whole text
  EXPECT_EQ(screen.Native("Name").editing.SelectedText(), u"Alias");
  screen.ClickInto("Name", 3);
  EXPECT_FALSE(screen.Native("Name").editing.HasSelection());
  screen.Type(u"\b");
  EXPECT_EQ(edit.Text(), u"Alas");
}

// A drag from 1 to 4 selects "lia", and typing replaces it. Dragging backwards selects the same
// range, so Delete removes "LIA".
TEST_F(EditTest, ASelectionIsReplacedByWhatIsTyped) {
  screen.DragOver("Name", 1, 4);
  screen.Type(u"LIA");
  EXPECT_EQ(edit.Text(), u"ALIAs");
  screen.DragOver("Name", 4, 1);  // dragged backwards
  screen.PressKey(EditKey::kDelete);
  EXPECT_EQ(edit.Text(), u"As");
}

// From caret 1, two shifted right arrows select "li", and a backspace deletes only the selection.
TEST_F(EditTest, ShiftWithArrowsSelectsFromTheCaret) {
  screen.ClickInto("Name", 1);
  screen.PressKey(EditKey::kRight, true);
  screen.PressKey(EditKey::kRight, true);
  EXPECT_EQ(screen.Native("Name").editing.SelectedText(), u"li");
  screen.Type(u"\b");
  EXPECT_EQ(edit.Text(), u"Aas");
}

// The five backspaces clear "Alias". Of "123456", the limit refuses the sixth character, but
// SetText may exceed the limit.
TEST_F(EditTest, TheUsersTextComesBackUnchangedAndTheProgramsTextIsNotLimited) {
  screen.ClickInto("Name");
  screen.Type(u"\b\b\b\b\b123456");
  EXPECT_EQ(edit.Text(), u"12345");
  edit.SetText(u"1234567");
  EXPECT_EQ(Shown(), u"1234567");
  EXPECT_EQ(screen.Native("Name").editing.caret, 7U);  // the program's text leaves the caret at its end
}

// The handler runs before the character goes in, so it still sees "lias".
TEST_F(EditTest, KeyPressSeesEveryCharacterBeforeTheFieldTakesIt) {
  std::u16string textWhenSeen;
  edit.onKeyPress = [&](Component&, char16_t& key) {
    seenKeys.push_back(key);
    textWhenSeen = edit.Text();
  };
  edit.SetText(u"lias");
  screen.ClickInto("Name", 0);
  screen.Type(u"A");
  EXPECT_EQ(seenKeys, u"A");
  EXPECT_EQ(textWhenSeen, u"lias");
  EXPECT_EQ(edit.Text(), u"Alias");
}

// Setting the key to 0 swallows it, and assigning another character inserts that one instead. So
// "xyx" leaves only "Y".
TEST_F(EditTest, AHandlerCanSwallowOrChangeAKey) {
  edit.onKeyPress = [](Component&, char16_t& key) {
    if (key == u'x') key = 0;
    if (key == u'y') key = u'Y';
  };
  screen.ClickInto("Name");
  screen.Type(u"\b\b\b\b\bxyx");
  EXPECT_EQ(Shown(), u"Y");
}

// The text set from inside the handler survives, and Enter itself adds nothing to the single-line
// field.
TEST_F(EditTest, AHandlerThatSetsTheTextOnEnterSeesItKept) {
  edit.onKeyPress = [this](Component&, char16_t& key) {
    if (key == kKeyEnter) edit.SetText(u"Set");
  };
  screen.ClickInto("Name", 2);
  screen.Type(u"\r");
  EXPECT_EQ(Shown(), u"Set");
  EXPECT_EQ(edit.Text(), u"Set");
}

// Log has the focus, so Name neither changes nor sees a key press.
TEST_F(EditTest, TypingGoesOnlyToTheFocusedControl) {
  screen.ClickInto("Log");
  screen.Type(u"a");
  EXPECT_EQ(Shown(), u"Alias");
  EXPECT_TRUE(seenKeys.empty());
}

// This test uses the plain fixture, so its lines are added before the form first shows. The typing
// runs like this: "ab" gives "firstab", \r opens a new line, 'c' goes there, one backspace removes
// 'c', the next joins the lines, and 'd' ends "firstabd". Clearing the memo keeps the scroll bar
// and word-wrap settings from the design.
TEST_F(ToolkitTest, MemoEditsAtTheCaretAndKeepsTheProgramsLines) {
  Memo& memo = Get<Memo>("Log");
  memo.AppendLine(u"first");
  memo.AppendLine(u"second");
  ShowForm();
  screen.ClickInto("Log", 5);  // after "first"
  screen.Type(u"ab\rc\b\bd");
  EXPECT_EQ(memo.Lines(), (std::vector<std::u16string>{u"firstabd", u"second"}));
  EXPECT_EQ(screen.Native("Log").lines, memo.Lines());
  screen.PressKey(EditKey::kEnd);
  screen.Type(u"\rthird");
  EXPECT_EQ(memo.Lines(), (std::vector<std::u16string>{u"firstabd", u"third", u"second"}));
  memo.AppendLine(u"x");
  EXPECT_EQ(screen.Native("Log").lines,
            (std::vector<std::u16string>{u"firstabd", u"third", u"second", u"x"}));
  memo.Clear();
  EXPECT_TRUE(screen.Native("Log").lines.empty());
  EXPECT_TRUE(screen.Native("Log").verticalScrollBar);
  EXPECT_TRUE(screen.Native("Log").wordWrap);
  EXPECT_FALSE(screen.Native("Log").readOnly);
}

// A \r\n pair counts as one break, and a trailing break yields a final empty line. Empty text
// yields no lines, while "\n\n" yields three.
TEST(MemoText, SplitsAtEveryKindOfLineEnd) {
  EXPECT_TRUE(SplitMemoText(u"").empty());
  EXPECT_EQ(SplitMemoText(u"a\r\nb\rc\nd"),
            (std::vector<std::u16string>{u"a", u"b", u"c", u"d"}));
  EXPECT_EQ(SplitMemoText(u"a\r\n"), (std::vector<std::u16string>{u"a", u""}));
  EXPECT_EQ(SplitMemoText(u"\n\n"), (std::vector<std::u16string>{u"", u"", u""}));
}

}  // namespace
}  // namespace kelvo::toolkit::testing
