// What Enter, Esc, the access keys, a click and the frame do to a message form.
#include "toolkit/message_form_keys.h"

#include <gtest/gtest.h>

#include <ostream>

namespace kelvo::toolkit {
namespace {

// Forms built the same way as the real dialogs: on kYesNo, Ja is the default and Nein the cancel
// button; on kOk, the single OK is both.
const MessageForm kYesNo = BuildMessageForm(u"?", DialogType::kConfirmation, DialogButtons::kYesNo);
const MessageForm kOk = BuildMessageForm(u"i", DialogType::kInformation, DialogButtons::kOk);
// A form whose buttons name no default and no cancel button.
MessageForm Plain() {
  MessageForm form = kYesNo;
  // Clears both flags on every button, so the form has neither a default nor a cancel button.
  for (MessageButton& button : form.buttons) button.isDefault = button.isCancel = false;
  return form;
}
const MessageForm kPlain = Plain();

// Empty optionals: no focused button, and no answer, so the form stays open.
constexpr std::optional<std::size_t> kNoFocus;
constexpr std::optional<ModalResult> kNothing;

struct KeyCase {
  const char* name;
  const MessageForm* form;
  MessageFormKey key;
  // Index of the focused button, if any. An index past the buttons, such as 7, counts as no focus.
  std::optional<std::size_t> focused;
  // The typed character, used only with kCharacter; 0 means none.
  char16_t character;
  std::optional<ModalResult> expected;
};

void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

class MessageFormKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(MessageFormKeys, AnswerAsTheRuleSays) {
  const KeyCase& c = GetParam();
  EXPECT_EQ(AnswerForKey(*c.form, c.key, c.focused, c.character), c.expected);
}

using K = MessageFormKey;
using R = ModalResult;

// Enter takes the focused button, otherwise the default button. Esc takes the cancel button. A
// character picks the button whose access key it matches in either case, whatever has the focus. A
// close by the frame gives kCancel in both cases shown, even on a form without a cancel button.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageFormKeys,
    ::testing::Values(
        KeyCase{"Enter on Ja", &kYesNo, K::kEnter, 0, 0, R::kYes},
        KeyCase{"Enter on a focused Nein", &kYesNo, K::kEnter, 1, 0, R::kNo},
        KeyCase{"Enter without focus: the default", &kYesNo, K::kEnter, kNoFocus, 0, R::kYes},
        KeyCase{"Enter with the focus elsewhere: the default", &kYesNo, K::kEnter, 7, 0, R::kYes},
        KeyCase{"Enter on OK", &kOk, K::kEnter, 0, 0, R::kOk},
        KeyCase{"Enter, no focus, no default", &kPlain, K::kEnter, kNoFocus, 0, kNothing},
        KeyCase{"Esc: Nein", &kYesNo, K::kEscape, 0, 0, R::kNo},
        KeyCase{"Esc: OK", &kOk, K::kEscape, 0, 0, R::kOk},
        KeyCase{"Esc without a cancel button", &kPlain, K::kEscape, 0, 0, kNothing},
        KeyCase{"access key j", &kYesNo, K::kCharacter, 1, u'j', R::kYes},
        KeyCase{"access key J", &kYesNo, K::kCharacter, 1, u'J', R::kYes},
        KeyCase{"access key n", &kYesNo, K::kCharacter, 0, u'n', R::kNo},
        KeyCase{"a key that is no access key", &kYesNo, K::kCharacter, 0, u'a', kNothing},
        KeyCase{"OK has no access key", &kOk, K::kCharacter, 0, u'o', kNothing},
        KeyCase{"no character", &kYesNo, K::kCharacter, 0, 0, kNothing},
        KeyCase{"closed by the frame", &kYesNo, K::kClose, 0, 0, R::kCancel},
        KeyCase{"closed by the frame, no cancel", &kPlain, K::kClose, 0, 0, R::kCancel}));

struct AccessKeyCase {
  std::u16string_view caption;
  char16_t key;
};

class AccessKeys : public ::testing::TestWithParam<AccessKeyCase> {};

TEST_P(AccessKeys, AreTheCharacterAfterASingleAmpersandInUpperCase) {
  EXPECT_EQ(AccessKeyOf(GetParam().caption), GetParam().key);
}

// "&&" is a literal ampersand, so A&&B has no access key, while in A&&&B the third & marks B. A
// trailing & marks nothing, and letters outside ASCII such as ü are upper-cased as well.
INSTANTIATE_TEST_SUITE_P(Captions, AccessKeys,
                         ::testing::Values(AccessKeyCase{u"&Ja", u'J'}, AccessKeyCase{u"&nein", u'N'},
                                           AccessKeyCase{u"Ö&ffnen", u'F'},
                                           AccessKeyCase{u"&über", u'Ü'}, AccessKeyCase{u"OK", 0},
                                           AccessKeyCase{u"A&&B", 0}, AccessKeyCase{u"A&&&B", u'B'},
                                           AccessKeyCase{u"Ende&", 0}, AccessKeyCase{u"", 0}));

TEST(MessageFormButtons, AClickGivesTheButtonsResultAndTheDefaultHasTheFocusAtFirst) {
  EXPECT_EQ(AnswerForButton(kYesNo, 0), R::kYes);
  EXPECT_EQ(AnswerForButton(kYesNo, 1), R::kNo);
  // An index past the buttons gives no answer.
  EXPECT_EQ(AnswerForButton(kYesNo, 2), kNothing);
  EXPECT_EQ(InitiallyFocusedButton(kYesNo), 0u);
  // Without a default button, the first button has the focus at first; with no buttons at all,
  // none does.
  EXPECT_EQ(InitiallyFocusedButton(kPlain), 0u);
  MessageForm noButtons = kOk;
  noButtons.buttons.clear();
  EXPECT_EQ(InitiallyFocusedButton(noButtons), kNoFocus);
}

}  // namespace
}  // namespace kelvo::toolkit
