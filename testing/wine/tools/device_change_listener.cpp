// device-change-listener.exe COUNT: a hidden top-level window that waits for
// COUNT WM_DEVICECHANGE messages and prints one line for each, as
// "event=0x8000 size=12 type=5" (the header the sender passed), after
// "ready" once the window exists. Ends with 0 after COUNT messages, with 3
// when none came for ten seconds.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "testing/wine/tools/console_output.h"

namespace {

constexpr UINT_PTR kGiveUpTimer = 1;
constexpr UINT kGiveUpAfterMs = 10000;
int remaining = 0;

struct Header {  // DEV_BROADCAST_HDR
  DWORD size;
  DWORD deviceType;
  DWORD reserved;
};

void Report(WPARAM event, LPARAM data) {
  const auto* header = reinterpret_cast<const Header*>(data);
  char line[96];
  std::snprintf(line, sizeof line, "event=0x%04x size=%lu type=%lu\n", static_cast<unsigned>(event),
                header != nullptr ? static_cast<unsigned long>(header->size) : 0UL,
                header != nullptr ? static_cast<unsigned long>(header->deviceType) : 0UL);
  WriteToStdout(line);
}

LRESULT CALLBACK ListenerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DEVICECHANGE) {
    Report(wParam, lParam);
    if (--remaining == 0) PostQuitMessage(0);
    return TRUE;
  }
  if (message == WM_TIMER && wParam == kGiveUpTimer) {
    PostQuitMessage(3);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  remaining = argc == 2 ? _wtoi(argv[1]) : 1;
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = ListenerProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"KelvoDeviceChangeListener";
  if (!RegisterClassW(&windowClass)) return 2;
  // Broadcasts reach top-level windows only; this one is never shown.
  HWND window =
      CreateWindowExW(0, windowClass.lpszClassName, L"device-change-listener", WS_OVERLAPPEDWINDOW,
                      0, 0, 100, 100, nullptr, nullptr, windowClass.hInstance, nullptr);
  if (window == nullptr) return 2;
  SetTimer(window, kGiveUpTimer, kGiveUpAfterMs, nullptr);
  WriteToStdout("ready\n");
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return static_cast<int>(message.wParam);
}
