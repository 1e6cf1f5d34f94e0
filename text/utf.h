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

}  // namespace kelvo
