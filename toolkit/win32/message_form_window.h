#pragma once
// The toolkit's own message form as a window: the system's icon for its
// type at the left, the text beside it in the message font, wrapped only
// where a line is wider than half the screen, and the buttons centred in a
// row below, laid out by the model (LayOutMessageForm) from the font's
// metrics measured here. Its keys follow the model's rules
// (toolkit/message_form_keys.h); the window passes them on and draws.
#include "toolkit/message_form.h"
#include "toolkit/win32/win32_api.h"

namespace kelvo::toolkit::win32 {

// Shows `form` modally over `owner`, which takes no input meanwhile, and
// returns the result of the button that closed it, or form.closeResult when
// its frame (or the end of the program's message loop) closed it.
ModalResult RunMessageForm(const MessageForm& form, HWND owner, HFONT font);

}  // namespace kelvo::toolkit::win32
