#pragma once
// The program's text rules, the same in every part and independent of the
// system's language: trimming removes U+0000..U+0020 at both ends and nothing
// else; upper-casing maps only a..z; texts compare exactly (std::u16string ==).
#include <string>
#include <string_view>

namespace kelvo {

std::u16string Trim(std::u16string_view text);
std::u16string UpperAscii(std::u16string_view text);

}  // namespace kelvo
