// kelvo-ui-driver: reads and drives a running KelvoUSB-C window from another
// process, for the tests under wine. Not shipped.
//
//   ready TIMEOUT_MS               waits for the main window and its controls
//   state | rects | dialog         prints what the window / the open message form shows
//   wait TIMEOUT_MS KEY=VALUE...   waits until the state holds every line
//   wait-dialog TIMEOUT_MS         waits for a message form
//   wait-no-dialog TIMEOUT_MS      waits until no message form is open
//   click NAME                     BM_CLICK, returning when the handler has run
//   post-click NAME                BM_CLICK, without waiting (a modal form follows)
//   menu ITEM                      the menu item's command (posted)
//   answer CAPTION                 presses the message form's button
//   watch NAME DURATION_MS         every change of a control's text, with its time
//   close                          asks the main window to close
//   wait-closed TIMEOUT_MS         waits until the main window is gone
//   wait-window TITLE TIMEOUT_MS   waits for any visible top-level window of that title
//   close-window TITLE             asks that window to close
//   resize WIDTH HEIGHT            gives the main window a client area of that size
//   char-point NAME INDEX          the screen point at the left edge of an edit's character
//
// Prints "key=value" lines (report.h); exits 0 on success, 1 when a wait
// timed out or a window is missing, 2 for a wrong call.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/win32/window_names.h"
#include "testing/wine/driver/main_window_map.h"
#include "testing/wine/driver/remote_window.h"
#include "testing/wine/driver/report.h"

namespace kelvo::uidriver {
namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr DWORD kPollMs = 10;

std::string Narrow(const std::wstring& text) { return Report::Escaped(text); }

double MillisecondsSince(const LARGE_INTEGER& start) {
  LARGE_INTEGER now{};
  LARGE_INTEGER frequency{};
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(now.QuadPart - start.QuadPart) * 1000.0 /
         static_cast<double>(frequency.QuadPart);
}

LARGE_INTEGER Now() {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  return now;
}

int Fail(const std::string& why) {
  std::fprintf(stderr, "kelvo-ui-driver: %s\n", why.c_str());
  return kExitFailed;
}

// Polls `attempt` until it gives a value or `timeoutMs` have passed.
template <class T>
std::optional<T> PollFor(DWORD timeoutMs, const std::function<std::optional<T>()>& attempt) {
  const ULONGLONG end = GetTickCount64() + timeoutMs;
  for (;;) {
    if (std::optional<T> value = attempt()) return value;
    if (GetTickCount64() >= end) return std::nullopt;
    Sleep(kPollMs);
  }
}

std::optional<MainWindowMap> WaitForWindow(DWORD timeoutMs) {
  return PollFor<MainWindowMap>(timeoutMs, [] { return MainWindowMap::Find(); });
}

int Ready(DWORD timeoutMs) {
  const LARGE_INTEGER start = Now();
  std::optional<MainWindowMap> map = WaitForWindow(timeoutMs);
  if (!map) return Fail("no main window \"KelvoUSB-C\" with its controls");
  Report report = StateOf(*map);
  report.Add("waited_ms", static_cast<long long>(MillisecondsSince(start)));
  report.Print();
  return kExitOk;
}

int Wait(DWORD timeoutMs, const std::vector<std::string>& lines) {
  std::optional<Report> last;
  const std::optional<Report> met = PollFor<Report>(timeoutMs, [&]() -> std::optional<Report> {
    std::optional<MainWindowMap> map = MainWindowMap::Find();
    if (!map) return std::nullopt;
    last = StateOf(*map);
    for (const std::string& line : lines) {
      if (!last->Has(line)) return std::nullopt;
    }
    return last;
  });
  if (met) {
    met->Print();
    return kExitOk;
  }
  if (last) last->Print();
  return Fail("timed out waiting for the window state");
}

std::optional<DWORD> AppProcess() {
  std::optional<MainWindowMap> map = MainWindowMap::Find();
  return map ? std::optional<DWORD>(map->ProcessId()) : std::nullopt;
}

int WaitDialog(DWORD timeoutMs, bool open) {
  const std::optional<DWORD> process = AppProcess();
  if (!process) return Fail("no main window");
  const std::optional<Report> report = PollFor<Report>(timeoutMs, [&]() -> std::optional<Report> {
    Report dialog = DialogOf(*process);
    return dialog.Has("dialog=open") == open ? std::optional<Report>(dialog) : std::nullopt;
  });
  if (!report) return Fail(open ? "no message form opened" : "the message form stays open");
  report->Print();
  return kExitOk;
}

int Click(const std::string& name, bool wait) {
  std::optional<MainWindowMap> map = MainWindowMap::Find();
  HWND button = map ? map->Control(name) : nullptr;
  if (button == nullptr) return Fail("no control " + name);
  if (!wait) return PostMessageW(button, BM_CLICK, 0, 0) ? kExitOk : Fail("post failed");
  const LARGE_INTEGER start = Now();
  if (!SendTo(button, BM_CLICK)) return Fail("the click was not handled in time");
  Report report;
  report.Add("elapsed_us", static_cast<long long>(MillisecondsSince(start) * 1000.0));
  report.Print();
  return kExitOk;
}

int Menu(const std::string& item) {
  std::optional<MainWindowMap> map = MainWindowMap::Find();
  const std::optional<UINT> command = MenuCommandOf(item);
  if (!map || !command) return Fail("no main window or no menu item " + item);
  return PostMessageW(map->Window(), WM_COMMAND, MAKEWPARAM(*command, 0), 0) ? kExitOk
                                                                             : Fail("post failed");
}

BOOL CALLBACK FindCaption(HWND child, LPARAM request) {
  auto* wanted = reinterpret_cast<std::pair<std::wstring, HWND>*>(request);
  if (TextOf(child) == wanted->first) {
    wanted->second = child;
    return FALSE;
  }
  return TRUE;
}

int Answer(const std::wstring& caption) {
  const std::optional<DWORD> process = AppProcess();
  HWND dialog = process ? FindProcessWindow(*process, toolkit::win32::kMessageFormClass) : nullptr;
  if (dialog == nullptr) return Fail("no message form open");
  std::pair<std::wstring, HWND> wanted{caption, nullptr};
  EnumChildWindows(dialog, FindCaption, reinterpret_cast<LPARAM>(&wanted));
  if (wanted.second == nullptr) return Fail("no button " + Narrow(caption));
  return PostMessageW(wanted.second, BM_CLICK, 0, 0) ? kExitOk : Fail("post failed");
}

// Prints each change as it happens, so that a test can go on once the
// first line (the text at the start) is there.
int Watch(const std::string& name, DWORD durationMs) {
  const LARGE_INTEGER start = Now();
  std::optional<std::wstring> shown;
  while (MillisecondsSince(start) < durationMs) {
    std::optional<MainWindowMap> map = MainWindowMap::Find();
    if (HWND control = map ? map->Control(name) : nullptr) {
      const std::wstring text = TextOf(control);
      if (text != shown) {
        shown = text;
        Report change;
        change.Add("change", std::to_string(static_cast<long long>(MillisecondsSince(start))) +
                                 " " + Narrow(text));
        change.Print();
      }
    }
    Sleep(kPollMs);
  }
  return kExitOk;
}

int Close() {
  std::optional<MainWindowMap> map = MainWindowMap::Find();
  if (!map) return Fail("no main window");
  return PostMessageW(map->Window(), WM_CLOSE, 0, 0) ? kExitOk : Fail("post failed");
}

int WaitClosed(DWORD timeoutMs) {
  const std::optional<bool> gone = PollFor<bool>(timeoutMs, []() -> std::optional<bool> {
    HWND window = FindWindowW(toolkit::win32::kFormWindowClass, L"KelvoUSB-C");
    return window == nullptr ? std::optional<bool>(true) : std::nullopt;
  });
  return gone ? kExitOk : Fail("the main window stays open");
}

std::optional<HWND> VisibleWindowTitled(const std::wstring& title) {
  HWND window = FindWindowW(nullptr, title.c_str());
  return window != nullptr && IsWindowVisible(window) ? std::optional<HWND>(window) : std::nullopt;
}

int WaitWindow(const std::wstring& title, DWORD timeoutMs) {
  const LARGE_INTEGER start = Now();
  if (!PollFor<HWND>(timeoutMs, [&] { return VisibleWindowTitled(title); })) {
    return Fail("no window " + Narrow(title));
  }
  Report report;
  report.Add("waited_ms", static_cast<long long>(MillisecondsSince(start)));
  report.Print();
  return kExitOk;
}

int CloseWindow(const std::wstring& title) {
  const std::optional<HWND> window = VisibleWindowTitled(title);
  if (!window) return Fail("no window " + Narrow(title));
  return PostMessageW(*window, WM_CLOSE, 0, 0) ? kExitOk : Fail("post failed");
}

int Resize(int width, int height) {
  std::optional<MainWindowMap> map = MainWindowMap::Find();
  if (!map) return Fail("no main window");
  HWND window = map->Window();
  RECT frame{0, 0, width, height};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)),
                     GetMenu(window) != nullptr,
                     static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)));
  const BOOL done =
      SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return done ? kExitOk : Fail("the window was not resized");
}

// Where a click puts the caret just before character `index`: its left
// edge, a few pixels down into the line.
int CharPoint(const std::string& name, int index) {
  std::optional<MainWindowMap> map = MainWindowMap::Find();
  HWND edit = map ? map->Control(name) : nullptr;
  if (edit == nullptr) return Fail("no control " + name);
  const std::optional<LRESULT> position = SendTo(edit, EM_POSFROMCHAR, static_cast<WPARAM>(index));
  if (!position || *position == -1) return Fail("no character " + std::to_string(index));
  POINT point{static_cast<short>(LOWORD(*position)) + 1, static_cast<short>(HIWORD(*position)) + 6};
  ClientToScreen(edit, &point);
  Report report;
  report.Add("point", std::to_string(point.x) + "," + std::to_string(point.y));
  report.Print();
  return kExitOk;
}

std::string Utf8Argument(const wchar_t* argument) {
  const std::wstring text = argument;
  std::string bytes(text.size() * 3 + 1, '\0');
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(),
                          static_cast<int>(bytes.size()), nullptr, nullptr);
  bytes.resize(static_cast<std::size_t>(size));
  return bytes;
}

DWORD Milliseconds(const wchar_t* text) { return static_cast<DWORD>(_wtoi(text)); }

int Run(int argc, wchar_t** argv) {
  if (argc < 2) return kExitUsage;
  const std::wstring command = argv[1];
  const bool oneArgument = argc == 3;
  if (command == L"state" && argc == 2) {
    std::optional<MainWindowMap> map = MainWindowMap::Find();
    if (!map) return Fail("no main window");
    StateOf(*map).Print();
    return kExitOk;
  }
  if (command == L"rects" && argc == 2) {
    std::optional<MainWindowMap> map = MainWindowMap::Find();
    if (!map) return Fail("no main window");
    RectanglesOf(*map).Print();
    return kExitOk;
  }
  if (command == L"dialog" && argc == 2) {
    const std::optional<DWORD> process = AppProcess();
    if (!process) return Fail("no main window");
    DialogOf(*process).Print();
    return kExitOk;
  }
  if (command == L"ready" && oneArgument) return Ready(Milliseconds(argv[2]));
  if (command == L"wait" && argc >= 3) {
    std::vector<std::string> lines;
    for (int i = 3; i < argc; ++i) lines.push_back(Utf8Argument(argv[i]));
    return Wait(Milliseconds(argv[2]), lines);
  }
  if (command == L"wait-dialog" && oneArgument) return WaitDialog(Milliseconds(argv[2]), true);
  if (command == L"wait-no-dialog" && oneArgument) return WaitDialog(Milliseconds(argv[2]), false);
  if (command == L"click" && oneArgument) return Click(Utf8Argument(argv[2]), true);
  if (command == L"post-click" && oneArgument) return Click(Utf8Argument(argv[2]), false);
  if (command == L"menu" && oneArgument) return Menu(Utf8Argument(argv[2]));
  if (command == L"answer" && oneArgument) return Answer(argv[2]);
  if (command == L"watch" && argc == 4) return Watch(Utf8Argument(argv[2]), Milliseconds(argv[3]));
  if (command == L"close" && argc == 2) return Close();
  if (command == L"wait-closed" && oneArgument) return WaitClosed(Milliseconds(argv[2]));
  if (command == L"wait-window" && argc == 4) return WaitWindow(argv[2], Milliseconds(argv[3]));
  if (command == L"close-window" && oneArgument) return CloseWindow(argv[2]);
  if (command == L"char-point" && argc == 4) return CharPoint(Utf8Argument(argv[2]), _wtoi(argv[3]));
  if (command == L"resize" && argc == 4) return Resize(_wtoi(argv[2]), _wtoi(argv[3]));
  return kExitUsage;
}

}  // namespace
}  // namespace kelvo::uidriver

int wmain(int argc, wchar_t** argv) {
  // Lines end in LF alone, whatever the C runtime would make of them.
  _setmode(_fileno(stdout), _O_BINARY);
  const int code = kelvo::uidriver::Run(argc, argv);
  if (code == 2) std::fprintf(stderr, "kelvo-ui-driver: unknown command; see driver_main.cpp\n");
  return code;
}
