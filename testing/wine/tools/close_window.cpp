// close-window.exe TITLE PROGRAM: waits up to ten seconds for a visible
// top-level window (not a message box) with this caption that belongs to a
// process of the executable PROGRAM (its full Windows path), and closes it
// as the user would (WM_CLOSE). Ends with 0 when it found one, else 3.
#include <windows.h>

#include "testing/wine/tools/find_window.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  HWND window =
      kelvo::test::WaitForWindow({argv[1], argv[2], kelvo::test::WindowKind::kOther}, 10000);
  if (window == nullptr) return 3;
  PostMessageW(window, WM_CLOSE, 0, 0);
  return 0;
}
