// The alias field and the log are the system's own edit controls: real
// clicks and keys place the caret, select, delete, cut and paste, and what
// the field shows is what SET Alias writes into the box.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "testing/wine/window_under_wine.h"
#include "text/utf.h"
#include "ui/window_texts.h"

namespace kelvo::wine {
namespace {

// The 22 record bytes a box holds for `alias` (Latin-1 characters only):
// the characters, zero bytes up to 20, and their sum big-endian.
std::string RecordOf(const std::string& alias) {
  std::vector<int> bytes(alias.begin(), alias.end());
  bytes.resize(20, 0);
  int sum = 0;
  for (int byte : bytes) sum += byte;
  bytes.push_back(sum / 256);
  bytes.push_back(sum % 256);
  std::ostringstream text;
  for (std::size_t i = 0; i < bytes.size(); ++i) text << (i > 0 ? " " : "") << bytes[i];
  return text.str();
}

std::string WithoutLineEnd(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// One thing the user does in the field, and what the field shows after it:
// its text and its selection ("first,end"; a caret is "n,n").
struct EditStep {
  const char* what;
  std::vector<std::string> keys;                    // xdotool arguments, or
  std::optional<int> clickBefore;                   // a click before this character, or
  std::optional<std::pair<int, int>> dragBetween;   // a drag from one character to another
  std::string text;
  std::string selection;
};

class TextEditing : public WindowUnderWine {
 protected:
  // Opens the alias group; the field has the focus and its text selected.
  void OpenAliasField(const std::string& alias) {
    Driver({"menu", "AliasNamen1"});
    const int length = static_cast<int>(Utf8ToUtf16(alias).size());
    WaitFor({"visible.GroupBox_Alias=1", "focus=Edit_Alias", "text.Edit_Alias=" + alias,
             "selection.Edit_Alias=0," + std::to_string(length)});
  }

  void Perform(const EditStep& step) {
    SCOPED_TRACE(step.what);
    if (step.clickBefore) {
      const auto [x, y] = CharacterPoint("Edit_Alias", *step.clickBefore);
      Xdo({"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
    } else if (step.dragBetween) {
      const auto [fromX, fromY] = CharacterPoint("Edit_Alias", step.dragBetween->first);
      const auto [toX, toY] = CharacterPoint("Edit_Alias", step.dragBetween->second);
      Xdo({"mousemove", std::to_string(fromX), std::to_string(fromY), "mousedown", "1",
           "sleep", "0.1", "mousemove", std::to_string(toX), std::to_string(toY), "sleep", "0.1",
           "mouseup", "1"});
    } else {
      Xdo(step.keys);
    }
    WaitFor({"text.Edit_Alias=" + step.text, "selection.Edit_Alias=" + step.selection});
  }

  void PerformAll(const std::vector<EditStep>& steps) {
    for (const EditStep& step : steps) Perform(step);
  }
};

std::vector<std::string> Keys(std::vector<std::string> names) {
  names.insert(names.begin(), {"key", "--delay", "60"});
  return names;
}

std::vector<std::string> Typed(const std::string& text) { return {"type", "--delay", "60", text}; }

TEST_F(TextEditing, CaretKeysAndTypingThenEnterWriteWhatTheFieldShows) {
  AddBoxes({"Lager"});
  StartWindow();
  OpenAliasField("Lager");

  PerformAll({
      {"a click between g and e places the caret", {}, 3, {}, "Lager", "3,3"},
      {"Backspace takes the character before the caret", Keys({"BackSpace"}), {}, {}, "Laer", "2,2"},
      {"typing goes in at the caret", Typed("ng"), {}, {}, "Langer", "4,4"},
      {"Home, then typing at the start", Keys({"Home"}), {}, {}, "Langer", "0,0"},
      {"typed at the start", Typed("Ost-"), {}, {}, "Ost-Langer", "4,4"},
      {"End", Keys({"End"}), {}, {}, "Ost-Langer", "10,10"},
      {"typed at the end", Keys({"minus", "7"}), {}, {}, "Ost-Langer-7", "12,12"},
      {"three to the left", Keys({"Left", "Left", "Left"}), {}, {}, "Ost-Langer-7", "9,9"},
      {"Delete takes the character after the caret", Keys({"Delete"}), {}, {}, "Ost-Lange-7",
       "9,9"},
      {"one to the right", Keys({"Right"}), {}, {}, "Ost-Lange-7", "10,10"},
      {"Delete at the end's last character", Keys({"Delete"}), {}, {}, "Ost-Lange-", "10,10"},
      {"Delete at the very end does nothing", Keys({"Delete"}), {}, {}, "Ost-Lange-", "10,10"},
      {"Backspace at the start does nothing", Keys({"Home", "BackSpace"}), {}, {}, "Ost-Lange-",
       "0,0"},
  });

  const std::size_t scansBefore = JournalCalls("InitMCP2200").size();
  Xdo(Keys({"Return"}));
  const DriverReport window = WaitFor({"row.0=Port 0: Ost-Lange-"});
  EXPECT_EQ(WithoutLineEnd(Sim({"eeprom", "0"})), RecordOf("Ost-Lange-"));
  EXPECT_EQ(window.MemoLines().at(2), "* auf Port 0: KL-USB mit Alias-Name = Ost-Lange-");
  EXPECT_EQ(JournalCalls("InitMCP2200").size(), scansBefore + 1) << "one SET Alias, one scan";
  EXPECT_EQ(window.Get("text.Edit_Alias"), "Ost-Lange-") << "the field ignores Enter";
}

TEST_F(TextEditing, AMouseSelectionIsReplacedAndTheFieldTakesTwentyCharactersWhereverTheCaretIs) {
  AddBoxes({"Lager"});
  StartWindow();
  OpenAliasField("Lager");
  EXPECT_EQ(State().Get("limit.Edit_Alias"), "20");

  PerformAll({
      {"a drag from a to r selects \"age\"", {}, {}, std::pair{1, 4}, "Lager", "1,4"},
      {"typing replaces the selection", Typed("ast"), {}, {}, "Lastr", "4,4"},
      {"typing stops at 20 characters, the caret in the middle",
       Typed("0123456789ABCDEFGHIJ"), {}, {}, "Last0123456789ABCDEr", "19,19"},
  });

  Xdo(Keys({"Return"}));
  WaitFor({"row.0=Port 0: Last0123456789ABCDEr"});
  EXPECT_EQ(WithoutLineEnd(Sim({"eeprom", "0"})), RecordOf("Last0123456789ABCDEr"));
}

// The clipboard under wine on the fixture's Xvfb, the field's undo and its
// context menu.
TEST_F(TextEditing, CutCopyPasteUndoAndTheContextMenuWorkInTheField) {
  AddBoxes({"Lager"});
  StartWindow();
  OpenAliasField("Lager");

  PerformAll({
      {"End, then Shift+Home selects all", Keys({"End", "shift+Home"}), {}, {}, "Lager", "0,5"},
      {"Ctrl+X cuts", Keys({"ctrl+x"}), {}, {}, "", "0,0"},
      {"Ctrl+V pastes", Keys({"ctrl+v"}), {}, {}, "Lager", "5,5"},
      {"Shift+Left twice selects \"er\"", Keys({"shift+Left", "shift+Left"}), {}, {}, "Lager",
       "3,5"},
      {"Ctrl+C copies it", Keys({"ctrl+c"}), {}, {}, "Lager", "3,5"},
      {"Home, Ctrl+V pastes the copy", Keys({"Home", "ctrl+v"}), {}, {}, "erLager", "2,2"},
      {"Shift+End, Shift+Del cuts", Keys({"shift+End", "shift+Delete"}), {}, {}, "er", "2,2"},
      {"Shift+Ins pastes", Keys({"shift+Insert"}), {}, {}, "erLager", "7,7"},
      {"pastes stop at 20 characters", Keys({"shift+Insert", "shift+Insert", "shift+Insert"}), {},
       {}, "erLagerLagerLagerLag", "20,20"},
      // The field's one undo step takes back the pastes since the cut and
      // puts the cut text back, selected.
      {"Ctrl+Z undoes", Keys({"ctrl+z"}), {}, {}, "erLager", "2,7"},
      {"End", Keys({"End"}), {}, {}, "erLager", "7,7"},
  });

  // The context menu: a right click opens it, and its "Select All" (the
  // access key a of wine's English menu) selects the whole text.
  const auto [x, y] = CharacterPoint("Edit_Alias", 2);
  Xdo({"mousemove", std::to_string(x), std::to_string(y), "click", "3", "sleep", "0.5", "key",
       "a"});
  WaitFor({"text.Edit_Alias=erLager", "selection.Edit_Alias=0,7"});
}

// Characters a box cannot store: an information box names the first one,
// nothing is written, and the scan follows once the box is closed.
TEST_F(TextEditing, AnAliasWithTheEuroSignIsNotWrittenAndAnInformationBoxSaysWhy) {
  AddBoxes({"Lager"});
  StartWindow();
  const std::string recordBefore = WithoutLineEnd(Sim({"eeprom", "0"}));
  OpenAliasField("Lager");
  Xdo(Typed("\xE2\x82\xAC-Box"));
  WaitFor({"text.Edit_Alias=\xE2\x82\xAC-Box"});
  const std::size_t scansBefore = JournalCalls("InitMCP2200").size();

  Xdo(Keys({"Return"}));
  const DriverReport box = WaitForDialog();
  EXPECT_EQ(box.Get("title"), "Informationen");
  EXPECT_EQ(box.Get("text"), Utf16ToUtf8(ui::AliasNotStorableText(u"\u20AC", 0x20AC)));
  EXPECT_EQ(box.All("button.0"), std::vector<std::string>{"OK"});
  EXPECT_EQ(State().Get("enabled"), "0");
  EXPECT_EQ(JournalCalls("InitMCP2200").size(), scansBefore) << "the scan waits for the box";

  Xdo(Keys({"Return"}));
  WaitForNoDialog();
  const DriverReport window = WaitFor({"enabled=1", "row.0=Port 0: Lager"});
  EXPECT_EQ(JournalCalls("WriteEEPROM").size(), 0u);
  EXPECT_EQ(WithoutLineEnd(Sim({"eeprom", "0"})), recordBefore);
  EXPECT_EQ(JournalCalls("InitMCP2200").size(), scansBefore + 1);
  EXPECT_EQ(window.MemoLines().at(2), "* auf Port 0: KL-USB mit Alias-Name = Lager");
}

// What the user types into the log stays when the program appends: the new
// lines follow the edited text.
TEST_F(TextEditing, LinesTheProgramAddsFollowWhatTheUserTypedIntoTheLog) {
  AddBoxes({"Lager"});
  StartWindow();
  PointAt("Memo1");
  Xdo({"click", "1"});
  WaitFor({"focus=Memo1"});
  Xdo(Keys({"ctrl+End"}));
  Xdo(Typed(" (Notiz)"));
  const std::string edited = State().Get("text.Memo1");
  ASSERT_NE(edited.find("OFF (Notiz)"), std::string::npos) << edited;

  Driver({"click", "Button_Ein"});
  Driver({"click", "Button_Aus"});
  const DriverReport window = State();
  EXPECT_EQ(window.Get("text.Memo1"),
            edited + "\r\nselektiertes USB-Device 0: aktueller Status: ON" +
                "\r\nselektiertes USB-Device 0: aktueller Status: OFF");
}

}  // namespace
}  // namespace kelvo::wine
