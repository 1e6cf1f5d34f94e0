#pragma once
// Finding a top-level window of one program among those of tests that run
// side by side: by caption, by the executable of its process and by whether
// it is a system message box.
#include <windows.h>

#include <string>

namespace kelvo::test {

inline constexpr int kMessageTextId = 0xFFFF;  // the static holding a message box's text

enum class WindowKind { kMessageBox, kOther };

struct WindowSearch {
  const wchar_t* title;
  const wchar_t* program;  // full Windows path of the executable
  WindowKind kind;
  HWND found = nullptr;
};

inline std::wstring ImageOfProcess(DWORD processId) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (process == nullptr) return L"";
  std::wstring image(32768, L'\0');
  DWORD size = static_cast<DWORD>(image.size());
  if (!QueryFullProcessImageNameW(process, 0, image.data(), &size)) size = 0;
  CloseHandle(process);
  image.resize(size);
  return image;
}

inline BOOL CALLBACK ConsiderWindow(HWND window, LPARAM searchAddress) {
  auto& search = *reinterpret_cast<WindowSearch*>(searchAddress);
  wchar_t className[64] = {};
  wchar_t title[256] = {};
  GetClassNameW(window, className, 64);
  GetWindowTextW(window, title, 256);
  const bool isMessageBox = lstrcmpW(className, L"#32770") == 0;
  if (isMessageBox != (search.kind == WindowKind::kMessageBox)) return TRUE;
  if (lstrcmpW(title, search.title) != 0 || !IsWindowVisible(window)) return TRUE;
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  if (lstrcmpiW(ImageOfProcess(processId).c_str(), search.program) != 0) return TRUE;
  // A message box can be found before its controls exist.
  if (isMessageBox && GetDlgItem(window, kMessageTextId) == nullptr) return TRUE;
  search.found = window;
  return FALSE;
}

// Polls for up to `waitMs`; nullptr when no such window appeared.
inline HWND WaitForWindow(WindowSearch search, int waitMs) {
  constexpr int kPollMs = 20;
  for (int waited = 0; waited < waitMs; waited += kPollMs) {
    EnumWindows(ConsiderWindow, reinterpret_cast<LPARAM>(&search));
    if (search.found != nullptr) return search.found;
    Sleep(kPollMs);
  }
  return nullptr;
}

}  // namespace kelvo::test
