// read-message-box.exe TITLE PROGRAM: waits up to ten seconds for a system
// message box with this caption that belongs to a process of the executable
// PROGRAM (its full Windows path), prints the box's text (UTF-8) and presses
// its OK button. Ends with 0 when it found one, with 3 when none appeared.
#include <windows.h>

#include <string>

#include "base/wide_text.h"
#include "testing/wine/tools/console_output.h"
#include "testing/wine/tools/find_window.h"
#include "text/utf.h"

namespace {

// The text of the message box's static, read across the process boundary.
std::wstring MessageText(HWND box) {
  HWND text = GetDlgItem(box, kelvo::test::kMessageTextId);
  const auto length = static_cast<std::size_t>(SendMessageW(text, WM_GETTEXTLENGTH, 0, 0));
  std::wstring buffer(length + 1, L'\0');
  SendMessageW(text, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
  buffer.resize(length);
  return buffer;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  HWND box =
      kelvo::test::WaitForWindow({argv[1], argv[2], kelvo::test::WindowKind::kMessageBox}, 10000);
  if (box == nullptr) return 3;
  WriteToStdout(kelvo::Utf16ToUtf8(kelvo::FromWide(MessageText(box))) + "\n");
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  return 0;
}
