#pragma once
// The toolkit's own modal message form: what it shows and which button
// gives which modal result. Backends draw it; the model decides its texts.
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::toolkit {

enum class ModalResult : int { kNone = 0, kOk = 1, kCancel = 2, kYes = 6, kNo = 7 };

enum class DialogType { kInformation, kConfirmation };
enum class DialogButtons { kOk, kYesNo };

struct MessageButton {
  std::u16string caption;  // '&' marks the access key
  ModalResult result = ModalResult::kNone;
  bool isDefault = false;  // Enter
  bool isCancel = false;   // Esc
  bool operator==(const MessageButton&) const = default;
};

// How every backend lays it out: the system's icon for the type on the
// left, the text in the system's message font beside it, the buttons
// centred below; the form sizes itself to the text, which breaks at each
// line end and wraps only where a line is wider than half the screen.
struct MessageForm {
  DialogType type = DialogType::kInformation;
  std::u16string title;
  std::u16string text;
  std::vector<MessageButton> buttons;
  bool centredOnScreen = true;
  // What closing the form by its frame gives.
  ModalResult closeResult = ModalResult::kCancel;
};

// The form for `text` with the toolkit's title for `type` ("Informationen",
// "Bestätigen") and the buttons of `buttons` ("OK"; "&Ja", "&Nein"), the
// first one being the default.
MessageForm BuildMessageForm(std::u16string text, DialogType type, DialogButtons buttons);

// The button Enter / Esc presses; nullptr when the form has none.
const MessageButton* DefaultButton(const MessageForm& form);
const MessageButton* CancelButton(const MessageForm& form);

}  // namespace kelvo::toolkit
