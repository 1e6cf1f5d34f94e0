#pragma once
// What the user's keys and the frame do to an open message form. Every
// backend passes its native keys here and draws the answer; none keeps
// rules of its own.
#include <cstddef>
#include <optional>
#include <string_view>

#include "toolkit/message_form.h"

namespace kelvo::toolkit {

enum class MessageFormKey {
  kEnter,      // presses the focused button, else the default one
  kEscape,     // presses the cancel button; nothing when there is none
  kCharacter,  // presses the button whose access key it is, with or without Alt
  kClose,      // the frame's close box, Alt+F4: the form's closeResult
};

// The button that has the focus when the form opens: the default one.
std::optional<std::size_t> InitiallyFocusedButton(const MessageForm& form);

// The access key of a caption: the character after a single '&', in upper
// case for a..z and ä, ö, ü; 0 when it has none ("&&" is a plain '&').
char16_t AccessKeyOf(std::u16string_view caption);

// The result that `key` gives the form, nullopt when it does nothing.
// `focusedButton` is the index of the button with the focus, if any;
// `character` counts for kCharacter only.
std::optional<ModalResult> AnswerForKey(const MessageForm& form, MessageFormKey key,
                                        std::optional<std::size_t> focusedButton,
                                        char16_t character = 0);

// The result of the button at `index` (a click, Space on it); nullopt when
// there is no such button.
std::optional<ModalResult> AnswerForButton(const MessageForm& form, std::size_t index);

}  // namespace kelvo::toolkit
