#include <string>
#include <vector>

#include "tests/toolkit/test_form.h"

namespace kelvo::toolkit::testing {
namespace {

class EditTest : public ToolkitTest {
 protected:
  Edit& edit = Get<Edit>("Name");
  std::u16string seenKeys;

  void SetUp() override {
    Get<Control>("Hidden").SetVisible(true);
    edit.onKeyPress = [this](Component&, char16_t& key) { seenKeys.push_back(key); };
    ShowForm();
  }
  const std::u16string& Shown() { return screen.Native("Name").text; }
};

TEST_F(EditTest, EnteringByProgramSelectsAllSoTypingReplacesTheText) {
  form->SetFocus(edit);
  EXPECT_TRUE(screen.Native("Name").allSelected);
  screen.Type(u"ab");
  EXPECT_EQ(Shown(), u"ab");
}

TEST_F(EditTest, ClickingIntoTheFieldAppendsAtTheEnd) {
  screen.ClickInto("Name");
  screen.Type(u"\bX");
  EXPECT_EQ(Shown(), u"AliaX");
}

TEST_F(EditTest, UserTypingStopsAtTheLengthLimitButTheProgramDoesNot) {
  screen.ClickInto("Name");
  screen.Type(u"\b\b\b\b\b123456");
  EXPECT_EQ(Shown(), u"12345");
  edit.SetText(u"1234567");
  EXPECT_EQ(Shown(), u"1234567");
}

TEST_F(EditTest, KeyPressSeesEveryCharacterAndEnterInsertsNothing) {
  screen.ClickInto("Name");
  screen.Type(u"\r");
  EXPECT_EQ(seenKeys, u"\r");
  EXPECT_EQ(Shown(), u"Alias");
}

TEST_F(EditTest, AHandlerCanSwallowAKey) {
  edit.onKeyPress = [](Component&, char16_t& key) {
    if (key == u'x') key = 0;
  };
  screen.ClickInto("Name");
  screen.Type(u"\b\b\b\b\bxyx");
  EXPECT_EQ(Shown(), u"y");
}

TEST_F(EditTest, TypingGoesOnlyToTheFocusedControl) {
  screen.ClickInto("Log");
  screen.Type(u"a");
  EXPECT_EQ(Shown(), u"Alias");
  EXPECT_TRUE(seenKeys.empty());
}

TEST_F(ToolkitTest, MemoTakesTypedLinesAndTheProgramsLines) {
  Memo& memo = Get<Memo>("Log");
  memo.AppendLine(u"first");
  ShowForm();
  screen.ClickInto("Log");
  screen.Type(u"ab\rc\b\bd");
  EXPECT_EQ(screen.Native("Log").lines, (std::vector<std::u16string>{u"firstabd"}));
  memo.Clear();
  memo.AppendLine(u"x");
  EXPECT_EQ(screen.Native("Log").lines, std::vector<std::u16string>{u"x"});
  EXPECT_TRUE(screen.Native("Log").verticalScrollBar);
  EXPECT_TRUE(screen.Native("Log").wordWrap);
  EXPECT_FALSE(screen.Native("Log").readOnly);
}

}  // namespace
}  // namespace kelvo::toolkit::testing
