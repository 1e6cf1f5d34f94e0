#pragma once
// What the Win32 window driver reads back from native windows: the
// messages and calls through which any program (a screen reader, a test)
// learns what a window of this thread shows.
#include <windows.h>

#include <string>
#include <vector>

namespace kelvo::testing::win32_reading {

// The window's text whole (a caption, an edit field's text).
std::wstring WindowText(HWND window);
// True when the window is of the system class `className` (any case).
bool IsClass(HWND window, const wchar_t* className);
// The top-level windows of this thread of the class `className`.
std::vector<HWND> ThreadWindows(const wchar_t* className);
// The descendant of `parent` with the control id `id`; nullptr for none.
HWND ChildWithId(HWND parent, int id);

// A list box's rows, its current row (the focus mark where more than one
// row can be selected; -1 for none), its selected rows, and whether more
// than one row can be selected.
std::vector<std::u16string> ListRows(HWND list);
int ListCurrentRow(HWND list);
std::vector<int> ListSelectedRows(HWND list);
bool ListSelectsMany(HWND list);

// The selected part of an edit field's text, "" for none.
std::u16string EditSelectedText(HWND edit);
// A status bar's panel texts, in order.
std::vector<std::u16string> StatusPanels(HWND bar);
// Whether the menu holds the item with the command id `command`, and its
// caption ("" when it does not).
bool MenuHolds(HMENU menu, UINT command);
std::u16string MenuCaption(HMENU menu, UINT command);

}  // namespace kelvo::testing::win32_reading
