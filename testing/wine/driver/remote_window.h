#pragma once
// Reading and driving a window of another process, as a test tool must:
// messages that carry a buffer go through memory allocated in the target
// process unless the system copies them itself (WM_GETTEXT, the LB_*
// queries), and every send gives up after a while instead of hanging on a
// program that is blocked.
#include <windows.h>
// The status bar's messages; they need windows.h first.
#include <commctrl.h>

#include <optional>
#include <string>
#include <vector>

namespace kelvo::uidriver {

// How long one send may wait for a program that is busy (a blocking wait in
// a handler takes up to 2 s).
inline constexpr UINT kSendTimeoutMs = 15000;

// The result of a send; nullopt when it timed out or the window is gone.
std::optional<LRESULT> SendTo(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

std::wstring ClassOf(HWND window);
// WM_GETTEXT: the only way to read edits and status bars of another process.
std::wstring TextOf(HWND window);

struct ListState {
  std::vector<std::wstring> rows;
  int current = -1;  // LB_GETCURSEL in single selection, the caret in multiple
  std::vector<int> selected;
  bool multiple = false;
};
ListState ReadList(HWND list);

struct StatusBarState {
  std::vector<int> rightEdges;
  std::vector<std::wstring> texts;
};
// SB_GETPARTS and SB_GETTEXTW through a buffer in the owning process.
StatusBarState ReadStatusBar(HWND bar);

// The window that has the keyboard focus in `window`'s thread; nullptr for none.
HWND FocusOf(HWND window);

}  // namespace kelvo::uidriver
