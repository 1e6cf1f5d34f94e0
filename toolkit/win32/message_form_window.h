#pragma once
// The toolkit's own message form as a window: the system's icon for its
// type at the left, the text beside it in the message font, wrapped only
// where a line is wider than half the screen, and the buttons centred in a
// row below. It is centred on the screen (or on its owner), the default
// button has the focus, Enter presses the focused button, Esc the cancel
// button, and a button's access key presses it. There is no task-dialog
// look: a form asking for one (taskDialogStyle) is drawn the same way.
#include "toolkit/message_form.h"
#include "toolkit/win32/win32_api.h"

namespace kelvo::toolkit::win32 {

// Shows `form` modally over `owner`, which takes no input meanwhile, and
// returns the result of the button that closed it, or form.closeResult when
// its frame (or the end of the program's message loop) closed it.
ModalResult RunMessageForm(const MessageForm& form, HWND owner, HFONT font);

}  // namespace kelvo::toolkit::win32
