#pragma once
// The text of the help box: how to call the program from a command line.
#include <string_view>

namespace kelvo::ui {

// 41 lines joined by CR LF, no line break after the last. Lines that look
// empty hold one blank; the blanks at the end of lines 12, 23 and 31 belong
// to the text.
std::u16string_view HelpText();

}  // namespace kelvo::ui
