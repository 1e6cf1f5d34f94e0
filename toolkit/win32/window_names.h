#pragma once
// How the backend's windows can be found from outside the program, by
// accessibility and test tools: their window classes, the menu bar's command
// ids and the message form's button ids.

namespace kelvo::toolkit::win32 {

inline constexpr wchar_t kFormWindowClass[] = L"KelvoToolkitForm";
inline constexpr wchar_t kHintWindowClass[] = L"KelvoToolkitHint";
inline constexpr wchar_t kMessageFormClass[] = L"KelvoToolkitMessageForm";

// A menu item's command id: this plus the item's place in the form's menu
// design (0 for the first), whether or not it is shown.
inline constexpr unsigned kFirstMenuCommand = 0x100;

// A message form button's control id: this plus its place in the row.
inline constexpr int kFirstMessageButton = 0x200;

}  // namespace kelvo::toolkit::win32
