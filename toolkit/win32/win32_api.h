#pragma once
// The system headers every file of the backend uses. The build defines
// UNICODE, NOMINMAX and WIN32_LEAN_AND_MEAN for the whole backend.
#include <windows.h>
// The common controls and the message crackers need windows.h first.
#include <commctrl.h>
#include <windowsx.h>

#include <string>
#include <string_view>

namespace kelvo::toolkit::win32 {

// The model's texts and the system's wide strings hold the same UTF-16 code
// units; only their element types differ.
inline std::wstring Wide(std::u16string_view text) {
  return std::wstring(text.begin(), text.end());
}

}  // namespace kelvo::toolkit::win32
