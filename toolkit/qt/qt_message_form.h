#pragma once
// The toolkit's own modal message form in Qt, laid out by the model's rules
// for message forms: icon, text, buttons centred below.
#include <QFont>

#include "toolkit/message_form.h"

class QWidget;

namespace kelvo::toolkit::qt {

// Shows `form` modally over `owner` and returns the result of the button
// that closed it: Enter presses the focused or default button, Esc the
// cancel button (if any), the frame's close gives form.closeResult.
ModalResult RunQtMessageForm(const MessageForm& form, QWidget* owner, const QFont& font);

}  // namespace kelvo::toolkit::qt
