/*
 * Turns keys and frame actions on an open message form into modal results, reading only the form's
 * buttons and flags. AnswerForKey picks the focused, default, cancel or access-key button, and
 * AccessKeyOf with Folded compares access keys regardless of case.
 */
#include "toolkit/message_form_keys.h"

namespace kelvo::toolkit {
namespace {

// Access keys match regardless of case; the captions are German.
char16_t Folded(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - u'a' + u'A');
  switch (c) {
    case u'ä':
      return u'Ä';
    case u'ö':
      return u'Ö';
    case u'ü':
      return u'Ü';
    default:
      return c;
  }
}

std::optional<ModalResult> ResultOf(const MessageButton* button) {
  if (button == nullptr) return std::nullopt;
  return button->result;
}

}  // namespace

std::optional<std::size_t> InitiallyFocusedButton(const MessageForm& form) {
  for (std::size_t i = 0; i < form.buttons.size(); ++i) {
    if (form.buttons[i].isDefault) return i;
  }
  // With no default button, the first button takes the focus; a form without buttons gives none.
  if (form.buttons.empty()) return std::nullopt;
  return 0;
}

char16_t AccessKeyOf(std::u16string_view caption) {
  // The bound i + 1 < size keeps a trailing '&' from counting. Example: "&&A&b" skips the pair,
  // passes 'A', and gives 'B'.
  for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != u'&') continue;
    if (caption[i + 1] != u'&') return Folded(caption[i + 1]);
    ++i;  // "&&" stands for '&' itself
  }
  return 0;
}

std::optional<ModalResult> AnswerForButton(const MessageForm& form, std::size_t index) {
  if (index >= form.buttons.size()) return std::nullopt;
  return form.buttons[index].result;
}

std::optional<ModalResult> AnswerForKey(const MessageForm& form, MessageFormKey key,
                                        std::optional<std::size_t> focusedButton,
                                        char16_t character) {
  switch (key) {
    case MessageFormKey::kEnter:
      if (focusedButton) {
        // A focused index beyond the buttons falls back to the default button instead of giving
        // nothing.
        if (auto focused = AnswerForButton(form, *focusedButton)) return focused;
      }
      return ResultOf(DefaultButton(form));
    case MessageFormKey::kEscape:
      return ResultOf(CancelButton(form));
    case MessageFormKey::kCharacter:
      if (character == 0) return std::nullopt;
      for (const MessageButton& button : form.buttons) {
        // The first matching button wins. A caption without '&' has key 0, which never matches
        // here because character 0 has already returned.
        if (AccessKeyOf(button.caption) == Folded(character)) return button.result;
      }
      return std::nullopt;
    case MessageFormKey::kClose:
      return form.closeResult;
  }
  return std::nullopt;
}

}  // namespace kelvo::toolkit
