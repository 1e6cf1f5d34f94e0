#pragma once
// Windows' wide strings hold UTF-16 code units, as the core's texts do: the
// two differ only in their element type. For Windows sources only: a Linux
// wchar_t holds UTF-32.
#include <string>
#include <string_view>

namespace kelvo {

// The same code units as a wide string.
inline std::wstring ToWide(std::u16string_view text) {
  return std::wstring(text.begin(), text.end());
}

// The same code units as a core text.
inline std::u16string FromWide(std::wstring_view text) {
  return std::u16string(text.begin(), text.end());
}

}  // namespace kelvo
