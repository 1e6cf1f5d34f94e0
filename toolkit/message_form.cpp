/*
 * Fills a MessageForm from a text, a dialog type and a button set, and finds the buttons that
 * Enter and Esc press by their flags. The search is first-wins, so when several buttons carry a
 * flag, the earliest one is returned.
 */
#include "toolkit/message_form.h"

#include <algorithm>

namespace kelvo::toolkit {
namespace {

std::u16string TitleFor(DialogType type) {
  switch (type) {
    case DialogType::kInformation:
      return u"Informationen";
    case DialogType::kConfirmation:
      return u"Bestätigen";
  }
  // This is reached only for a value outside the enum, and it gives an empty title.
  return {};
}

// Esc answers "No" where there is no Cancel button, "OK" where OK stands alone.
std::vector<MessageButton> ButtonsFor(DialogButtons buttons) {
  switch (buttons) {
    case DialogButtons::kOk:
      return {{u"OK", ModalResult::kOk, true, true}};
    case DialogButtons::kYesNo:
      // The first button is the default and the second is the cancel button, so Esc gives kNo.
      return {{u"&Ja", ModalResult::kYes, true, false}, {u"&Nein", ModalResult::kNo, false, true}};
  }
  return {};
}

}  // namespace

MessageForm BuildMessageForm(std::u16string text, DialogType type, DialogButtons buttons) {
  MessageForm form;
  form.type = type;
  form.title = TitleFor(type);
  form.text = std::move(text);
  form.buttons = ButtonsFor(buttons);
  return form;
}

const MessageButton* DefaultButton(const MessageForm& form) {
  auto it = std::find_if(form.buttons.begin(), form.buttons.end(),
                         [](const MessageButton& b) { return b.isDefault; });
  // The pointer points into form.buttons and is good only while that vector is unchanged.
  return it == form.buttons.end() ? nullptr : &*it;
}

const MessageButton* CancelButton(const MessageForm& form) {
  auto it = std::find_if(form.buttons.begin(), form.buttons.end(),
                         [](const MessageButton& b) { return b.isCancel; });
  return it == form.buttons.end() ? nullptr : &*it;
}

}  // namespace kelvo::toolkit
