#pragma once
// Conversions at the program's edges. The core keeps texts as UTF-16 code
// units; the Linux command line, terminals and files speak UTF-8.
#include <string>
#include <string_view>

namespace kelvo {

// Invalid or truncated sequences become U+FFFD; never throws.
std::u16string Utf8ToUtf16(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);
// For 32-bit wide strings (hidapi's wchar_t on Linux). Values above U+10FFFF
// become U+FFFD; a value in the surrogate range is kept as that one code
// unit, so that a UTF-16 text carried in 32-bit units comes through as it
// was, and Utf16ToUtf8 turns a lone one into U+FFFD at the edge.
std::u16string Utf32ToUtf16(std::u32string_view utf32);

}  // namespace kelvo
