/*
 * Checks message dialogs through the headless backend: the title, text and buttons of the form it
 * records, and the modal result that MessageDlg returns for each way a scripted answer closes the
 * dialog. SetUp shows the test form first. Each answer is queued on the screen before the
 * MessageDlg call that consumes it.
 */
#include "tests/toolkit/test_form.h"

namespace kelvo::toolkit::testing {
namespace {

class DialogTest : public ToolkitTest {
 protected:
  void SetUp() override {
    ShowForm();
  }
  ModalResult AskYesNo() { return app.MessageDlg(u"Sure?", DialogType::kConfirmation, DialogButtons::kYesNo); }
};

TEST_F(DialogTest, InformationHasItsTitleAndOneOkButtonForEnterAndEsc) {
  app.MessageDlg(u"line 1\r\nline 2", DialogType::kInformation, DialogButtons::kOk);
  ASSERT_EQ(screen.Dialogs().size(), 1u);
  const MessageForm& shown = screen.Dialogs()[0].form;
  EXPECT_EQ(shown.title, u"Informationen");
  EXPECT_EQ(shown.text, u"line 1\r\nline 2");
  // The single OK button is both the default, taken by Enter, and the cancel button, taken by Esc.
  // The fields run caption, result, isDefault, isCancel.
  EXPECT_EQ(shown.buttons, (std::vector<MessageButton>{{u"OK", ModalResult::kOk, true, true}}));
  EXPECT_TRUE(shown.centredOnScreen);
  // Closing by the frame gives kCancel, even though the form has no Cancel button.
  EXPECT_EQ(shown.closeResult, ModalResult::kCancel);
}

TEST_F(DialogTest, ConfirmationHasJaAsDefaultAndNeinForEsc) {
  AskYesNo();
  const MessageForm& shown = screen.Dialogs()[0].form;
  EXPECT_EQ(shown.title, u"Bestätigen");
  EXPECT_EQ(shown.buttons, (std::vector<MessageButton>{{u"&Ja", ModalResult::kYes, true, false},
                                                       {u"&Nein", ModalResult::kNo, false, true}}));
}

struct AnswerCase {
  // Scripts how the next dialog will be closed; it runs before the dialog opens.
  void (*answer)(headless::HeadlessBackend&);
  // Compared as a plain int with the cast modal result.
  int expected;
};

class ConfirmationAnswerTest : public DialogTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(ConfirmationAnswerTest, ReturnsTheModalResultOfTheWayItWasClosed) {
  GetParam().answer(screen);
  EXPECT_EQ(static_cast<int>(AskYesNo()), GetParam().expected);
}

// Enter gives the same number as answering kYes and Esc the same as kNo, because Ja is the default
// and Nein the cancel button. 'n' and 'J' pick by access key in either case. Closing the frame
// gives the form's close result.
INSTANTIATE_TEST_SUITE_P(
    Answers, ConfirmationAnswerTest,
    ::testing::Values(
        AnswerCase{[](headless::HeadlessBackend& s) { s.AnswerNextDialog(ModalResult::kYes); }, 6},
        AnswerCase{[](headless::HeadlessBackend& s) { s.AnswerNextDialog(ModalResult::kNo); }, 7},
        AnswerCase{[](headless::HeadlessBackend& s) { s.PressEnterInNextDialog(); }, 6},
        AnswerCase{[](headless::HeadlessBackend& s) { s.PressEscInNextDialog(); }, 7},
        AnswerCase{[](headless::HeadlessBackend& s) { s.PressKeyInNextDialog(u'n'); }, 7},
        AnswerCase{[](headless::HeadlessBackend& s) { s.PressKeyInNextDialog(u'J'); }, 6},
        AnswerCase{[](headless::HeadlessBackend& s) { s.CloseNextDialog(); }, 2}));

// The queued answer must be a result that one of the form's buttons gives; kYes on an OK-only form
// throws std::logic_error.
TEST_F(DialogTest, AnsweringWithAButtonTheFormDoesNotHaveIsRefused) {
  screen.AnswerNextDialog(ModalResult::kYes);
  EXPECT_THROW(app.MessageDlg(u"x", DialogType::kInformation, DialogButtons::kOk), std::logic_error);
}

// 'x' is the access key of neither Ja nor Nein, so the dialog stays unanswered and the call throws
// std::logic_error.
TEST_F(DialogTest, AKeyThatIsNoAccessKeyDoesNotAnswer) {
  screen.PressKeyInNextDialog(u'x');
  EXPECT_THROW(AskYesNo(), std::logic_error);
}

}  // namespace
}  // namespace kelvo::toolkit::testing
