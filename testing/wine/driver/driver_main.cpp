// kelvo-ui-driver: reads a running KelvoUSB-C window from another process,
// for the real-input smoke under wine (tests/window_smoke) and the window's
// speed figures (bench/wine_window_bench.sh). Input comes from xdotool, so
// the driver only reads, apart from closing what a test left open and the
// benchmark's timed click. Not shipped.
//
//   ready TIMEOUT_MS               waits for the main window and its controls
//   state | rects | dialog         prints what the window / the open message form shows
//   wait TIMEOUT_MS KEY=VALUE...   waits until the state holds every line
//   click NAME                     BM_CLICK, returning when the handler has run
//   close                          asks the main window to close
//   wait-closed TIMEOUT_MS         waits until the main window is gone
//   wait-window TITLE TIMEOUT_MS   waits for any visible top-level window of that title
//   close-window TITLE             asks that window to close
//   char-point NAME INDEX          the screen point at the left edge of an edit's character
//
// With a command as its arguments, it prints "key=value" lines (report.h)
// and exits 0 on success, 1 when a wait timed out or a window is missing, 2
// for a wrong call. Without arguments it serves: one command per line on
// stdin, its arguments separated by tabs, each answered with its lines and a
// last line "end=CODE" (that exit code), until stdin ends or "quit" comes,
// so that a test pays wine's start once and not once per query.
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

// Names the failure on stderr, and as a line "error=..." on stdout, which is
// all that a serving driver's reader sees; returns the exit code 1.
int Fail(const std::string& why) {
  std::fprintf(stderr, "kelvo-ui-driver: %s\n", why.c_str());
  std::printf("error=%s\n", why.c_str());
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

int Click(const std::string& name) {
  std::optional<MainWindowMap> map = MainWindowMap::Find();
  HWND button = map ? map->Control(name) : nullptr;
  if (button == nullptr) return Fail("no control " + name);
  const LARGE_INTEGER start = Now();
  if (!SendTo(button, BM_CLICK)) return Fail("the click was not handled in time");
  Report report;
  report.Add("elapsed_us", static_cast<long long>(MillisecondsSince(start) * 1000.0));
  report.Print();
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
  if (command == L"click" && oneArgument) return Click(Utf8Argument(argv[2]));
  if (command == L"close" && argc == 2) return Close();
  if (command == L"wait-closed" && oneArgument) return WaitClosed(Milliseconds(argv[2]));
  if (command == L"wait-window" && argc == 4) return WaitWindow(argv[2], Milliseconds(argv[3]));
  if (command == L"close-window" && oneArgument) return CloseWindow(argv[2]);
  if (command == L"char-point" && argc == 4) return CharPoint(Utf8Argument(argv[2]), _wtoi(argv[3]));
  return kExitUsage;
}

int RunCommand(int argc, wchar_t** argv) {
  const int code = Run(argc, argv);
  if (code == kExitUsage) std::fprintf(stderr, "kelvo-ui-driver: unknown command; see driver_main.cpp\n");
  return code;
}

std::wstring Wide(const std::string& bytes) {
  if (bytes.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()),
                                       nullptr, 0);
  std::wstring text(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), size);
  return text;
}

// The command line's words: UTF-8 between tabs, the line end dropped.
std::vector<std::wstring> Words(std::string line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  std::vector<std::wstring> words{L"kelvo-ui-driver"};
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    words.push_back(Wide(line.substr(start, tab == std::string::npos ? tab : tab - start)));
    if (tab == std::string::npos) return words;
    start = tab + 1;
  }
}

// Answers one command per line until stdin ends or "quit" comes; returns 0.
int Serve() {
  std::string line;
  for (int c = std::fgetc(stdin); c != EOF; c = std::fgetc(stdin)) {
    line += static_cast<char>(c);
    if (c != '\n') continue;
    std::vector<std::wstring> words = Words(line);
    line.clear();
    if (words.size() == 2 && words[1] == L"quit") break;
    std::vector<wchar_t*> argv;
    for (std::wstring& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const int code = RunCommand(static_cast<int>(words.size()), argv.data());
    std::fflush(stderr);
    std::printf("end=%d\n", code);
    std::fflush(stdout);
  }
  return kExitOk;
}

}  // namespace
}  // namespace kelvo::uidriver

int wmain(int argc, wchar_t** argv) {
  // Lines end in LF alone, whatever the C runtime would make of them.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stdin), _O_BINARY);
  if (argc == 1) return kelvo::uidriver::Serve();
  return kelvo::uidriver::RunCommand(argc, argv);
}
