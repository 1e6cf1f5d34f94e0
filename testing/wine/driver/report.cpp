/*
 * Turns what the other process shows into Report lines, in the order they are added. StateOf reads
 * texts, visibility, list rows, status panels, edit selections, focus and the hint window.
 * RectanglesOf reads screen rectangles, and DialogOf reads an open message form. Each builds a
 * fresh Report, which Has searches for an exact line and Print writes to standard output.
 */
#include "testing/wine/driver/report.h"

#include <algorithm>
#include <cstdio>

#include "toolkit/win32/window_names.h"
#include "testing/wine/driver/remote_window.h"

namespace kelvo::uidriver {
namespace {

std::string Utf8(std::wstring_view text) {
  // An empty text returns early, since the conversion cannot be asked for zero characters.
  if (text.empty()) return {};
  // First call only measures the UTF-8 size; the second converts into a string of that size.
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                      nullptr, nullptr);
  return bytes;
}

// E.g. {0,2,5} gives "0,2,5", and an empty vector gives "".
std::string Joined(const std::vector<int>& numbers) {
  std::string text;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (i > 0) text += ",";
    text += std::to_string(numbers[i]);
  }
  return text;
}

// E.g. left 10, top 20, right 110, bottom 70 gives "10,20,100,50".
std::string RectangleText(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," +
         std::to_string(r.right - r.left) + "," + std::to_string(r.bottom - r.top);
}

// Rows are keyed row.0, row.1 and so on; current is -1 when no row is current.
void AddList(Report& report, HWND list) {
  const ListState state = ReadList(list);
  report.Add("rows", static_cast<long long>(state.rows.size()));
  for (std::size_t i = 0; i < state.rows.size(); ++i) {
    report.Add("row." + std::to_string(i), state.rows[i]);
  }
  report.Add("current", state.current);
  report.Add("selected", Joined(state.selected));
  report.Add("multiple", state.multiple ? 1 : 0);
}

void AddStatusBar(Report& report, HWND bar) {
  const StatusBarState state = ReadStatusBar(bar);
  report.Add("panels", Joined(state.rightEdges));
  for (std::size_t i = 0; i < state.texts.size(); ++i) {
    report.Add("panel." + std::to_string(i), state.texts[i]);
  }
}

void AddHint(Report& report, DWORD processId) {
  HWND hint = FindProcessWindow(processId, toolkit::win32::kHintWindowClass);
  // With no hint window, the hint line is empty and no rect.hint line is added.
  report.Add("hint", hint != nullptr ? TextOf(hint) : std::wstring());
  if (hint != nullptr) {
    RECT place{};
    GetWindowRect(hint, &place);
    report.Add("rect.hint", RectangleText(place));
  }
}

// The caret or selection (first and one past the last character) and the
// field's own length limit; both come back in the result, so they read
// across processes.
void AddEditState(Report& report, const NamedControl& c) {
  // The start is in the low word and the end in the high word; a timed-out send gives "0,0".
  const auto selection = static_cast<DWORD>(SendTo(c.window, EM_GETSEL).value_or(0));
  report.Add("selection." + c.name,
             std::to_string(LOWORD(selection)) + "," + std::to_string(HIWORD(selection)));
  report.Add("limit." + c.name,
             static_cast<long long>(SendTo(c.window, EM_GETLIMITTEXT).value_or(0)));
}

}  // namespace

bool Report::Has(std::string_view line) const {
  for (const auto& [key, value] : lines_) {
    // The length check comes first, so with key "a" and value "b" only the line "a=b" matches,
    // without building the joined string.
    if (line.size() == key.size() + 1 + value.size() && line.substr(0, key.size()) == key &&
        line[key.size()] == '=' && line.substr(key.size() + 1) == value) {
      return true;
    }
  }
  return false;
}

void Report::Print() const {
  std::string out;
  // Gathered into one string so the whole report goes out in one write, followed by a flush.
  for (const auto& [key, value] : lines_) out += key + "=" + value + "\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}

std::string Report::Escaped(std::wstring_view text) {
  std::wstring escaped;
  // Works per character, so a backslash that was added for escaping is never escaped again; e.g.
  // CR LF becomes the four characters \r\n.
  for (wchar_t c : text) {
    if (c == L'\\') {
      escaped += L"\\\\";
    } else if (c == L'\r') {
      escaped += L"\\r";
    } else if (c == L'\n') {
      escaped += L"\\n";
    } else {
      escaped += c;
    }
  }
  return Utf8(escaped);
}

Report StateOf(const MainWindowMap& map) {
  Report report;
  report.Add("caption", TextOf(map.Window()));
  RECT client{};
  GetClientRect(map.Window(), &client);
  // The client rectangle starts at 0,0, so right and bottom are its width and height.
  report.Add("client", std::to_string(client.right) + "x" + std::to_string(client.bottom));
  for (const NamedControl& c : map.Controls()) {
    report.Add("visible." + c.name, IsWindowVisible(c.window) ? 1 : 0);
    if (c.name == "ListBox1") {
      AddList(report, c.window);
    } else if (c.name == "StatusBar1") {
      AddStatusBar(report, c.window);
    } else {
      // A text is read for every control that is neither the list nor the status bar, so the edits
      // also get their text lines.
      report.Add("text." + c.name, TextOf(c.window));
    }
    if (c.name == "Edit_Alias" || c.name == "Memo1") AddEditState(report, c);
  }
  // Empty when the focus is on none of the named controls, or when no window has it.
  report.Add("focus", map.NameOf(FocusOf(map.Window())));
  AddHint(report, map.ProcessId());
  report.Add("enabled", IsWindowEnabled(map.Window()) ? 1 : 0);
  return report;
}

Report RectanglesOf(const MainWindowMap& map) {
  Report report;
  RECT place{};
  GetWindowRect(map.Window(), &place);
  report.Add("rect.window", RectangleText(place));
  RECT client{};
  GetClientRect(map.Window(), &client);
  POINT origin{0, 0};
  ClientToScreen(map.Window(), &origin);
  // Moves the client rectangle from client to screen coordinates via the screen position of its
  // origin.
  OffsetRect(&client, origin.x, origin.y);
  report.Add("rect.client", RectangleText(client));
  for (const NamedControl& c : map.Controls()) {
    GetWindowRect(c.window, &place);
    report.Add("rect." + c.name, RectangleText(place));
  }
  return report;
}

Report DialogOf(DWORD processId) {
  Report report;
  HWND dialog = FindProcessWindow(processId, toolkit::win32::kMessageFormClass);
  if (dialog == nullptr) {
    report.Add("dialog", std::string("none"));
    return report;
  }
  report.Add("dialog", std::string("open"));
  report.Add("title", TextOf(dialog));
  RECT place{};
  GetWindowRect(dialog, &place);
  report.Add("rect.dialog", RectangleText(place));
  HWND focus = FocusOf(dialog);
  std::vector<std::pair<RECT, HWND>> buttons;
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    GetWindowRect(child, &place);
    if (lstrcmpiW(ClassOf(child).c_str(), L"Static") == 0) {
      report.Add("text", TextOf(child));
    } else {
      buttons.emplace_back(place, child);
    }
  }
  // Left to right, as the user reads them.
  std::sort(buttons.begin(), buttons.end(),
            [](const auto& a, const auto& b) { return a.first.left < b.first.left; });
  // The index follows the left-to-right order, so button.0 is the leftmost.
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const std::string key = "button." + std::to_string(i);
    const std::wstring caption = TextOf(buttons[i].second);
    report.Add(key, caption);
    report.Add("rect." + key, RectangleText(buttons[i].first));
    // A focus line appears only when the focused window is one of the buttons.
    if (buttons[i].second == focus) report.Add("focus", caption);
  }
  return report;
}

}  // namespace kelvo::uidriver
