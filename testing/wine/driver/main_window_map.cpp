/*
 * Finds the program's visible main window and gives its controls their design names. Collect
 * enumerates every descendant window once, names group boxes by exact caption, the list, edits,
 * label and status bar by class, and then names push buttons by parent group and vertical order,
 * so the group pass must come first. Find returns a map only when Collect reached the expected
 * count. FindProcessWindow instead scans top-level windows for one process.
 */
#include "testing/wine/driver/main_window_map.h"

#include <algorithm>

#include "toolkit/win32/window_names.h"
#include "testing/wine/driver/remote_window.h"

namespace kelvo::uidriver {
namespace {

struct GroupRule {
  const char* name;
  const wchar_t* caption;
};
// Captions are compared exactly, case included; a group box whose caption is not listed gets no
// name.
constexpr GroupRule kGroups[] = {
    {"GroupBox5", L"Human Interface Device (HID)"},
    {"GroupBox1", L"erkannte KL-USB"},
    {"GroupBox7", L"Befehle f\u00fcr ausgew\u00e4hlte ..."},
    {"GroupBox3", L"Status"},
    {"GroupBox2", L"Befehle"},
    {"GroupBox_Alias", L"Alias \u00e4ndern"},
    {"GroupBox6", L"Befehle f\u00fcr alle KL-USB"},
    {"GroupBox4", L"Messages"},
};

struct ButtonRule {
  const char* name;
  const char* group;
  std::size_t fromTop;
};
// fromTop is a 0-based index after the group's push buttons are sorted by top edge; e.g.
// Button_Aus is the third from the top in GroupBox2.
constexpr ButtonRule kButtons[] = {
    {"Button_HIDInit", "GroupBox2", 0},       {"Button_Ein", "GroupBox2", 1},
    {"Button_Aus", "GroupBox2", 2},           {"ButtonReset", "GroupBox2", 3},
    {"Button_SetAlias", "GroupBox_Alias", 0}, {"Button_Ein_alle", "GroupBox6", 0},
    {"Button_Aus_alle", "GroupBox6", 1},
};

struct Child {
  HWND window;
  std::wstring className;
  LONG_PTR style;
};

// EnumChildWindows callback: the LPARAM carries the vector, and returning TRUE keeps the
// enumeration going over all descendants.
BOOL CALLBACK CollectChild(HWND window, LPARAM into) {
  reinterpret_cast<std::vector<Child>*>(into)->push_back(
      {window, ClassOf(window), GetWindowLongPtrW(window, GWL_STYLE)});
  return TRUE;
}

bool SameClass(const std::wstring& a, const wchar_t* b) { return lstrcmpiW(a.c_str(), b) == 0; }

bool IsGroupBox(const Child& c) {
  return SameClass(c.className, L"Button") && (c.style & BS_TYPEMASK) == BS_GROUPBOX;
}

// Every Button that is not a group box counts here, whatever its button type.
bool IsPushButton(const Child& c) {
  return SameClass(c.className, L"Button") && (c.style & BS_TYPEMASK) != BS_GROUPBOX;
}

// Screen coordinates; if GetWindowRect fails, the zeroed rectangle gives 0.
LONG TopOf(HWND window) {
  RECT place{};
  GetWindowRect(window, &place);
  return place.top;
}

struct FindRequest {
  const wchar_t* className;
  DWORD processId;
  HWND found;
};

// Returning FALSE stops EnumWindows at the first match; found stays nullptr when nothing matches.
BOOL CALLBACK MatchTopLevel(HWND window, LPARAM request) {
  auto* r = reinterpret_cast<FindRequest*>(request);
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  if (processId == r->processId && IsWindowVisible(window) &&
      SameClass(ClassOf(window), r->className)) {
    r->found = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

std::optional<MainWindowMap> MainWindowMap::Find() {
  HWND window = FindWindowW(toolkit::win32::kFormWindowClass, L"KelvoUSB-C");
  if (window == nullptr || !IsWindowVisible(window)) return std::nullopt;
  MainWindowMap map(window);
  // Fails while controls are still missing, so a caller can call Find again until the window is
  // complete.
  if (!map.Collect()) return std::nullopt;
  return map;
}

bool MainWindowMap::Collect() {
  std::vector<Child> children;
  EnumChildWindows(window_, CollectChild, reinterpret_cast<LPARAM>(&children));
  auto add = [this](const char* name, HWND window) { controls_.push_back({name, window}); };
  for (const Child& c : children) {
    if (IsGroupBox(c)) {
      const std::wstring caption = TextOf(c.window);
      for (const GroupRule& rule : kGroups) {
        if (caption == rule.caption) add(rule.name, c.window);
      }
    } else if (SameClass(c.className, L"ListBox")) {
      // Every control of these classes is added, so a second one of the same kind adds a second
      // entry and changes the count.
      add("ListBox1", c.window);
    } else if (SameClass(c.className, L"Edit")) {
      // A multi-line edit is taken as Memo1, a single-line edit as Edit_Alias.
      add((c.style & ES_MULTILINE) != 0 ? "Memo1" : "Edit_Alias", c.window);
    } else if (SameClass(c.className, L"Static")) {
      add("Label_Status", c.window);
    } else if (SameClass(c.className, STATUSCLASSNAMEW)) {
      add("StatusBar1", c.window);
    }
  }
  for (const ButtonRule& rule : kButtons) {
    // Needs the group names from the loop above. With the group unnamed, Control gives nullptr, no
    // child has that parent, and the rule adds nothing.
    HWND group = Control(rule.group);
    std::vector<HWND> buttons;
    for (const Child& c : children) {
      if (IsPushButton(c) && GetParent(c.window) == group) buttons.push_back(c.window);
    }
    std::sort(buttons.begin(), buttons.end(), [](HWND a, HWND b) { return TopOf(a) < TopOf(b); });
    if (rule.fromTop < buttons.size()) add(rule.name, buttons[rule.fromTop]);
  }
  // The 5 counts ListBox1, Memo1, Edit_Alias, Label_Status and StatusBar1. With 8 groups and 7
  // buttons the total must be 20.
  return controls_.size() == std::size(kGroups) + 5 + std::size(kButtons);
}

DWORD MainWindowMap::ProcessId() const {
  DWORD processId = 0;
  GetWindowThreadProcessId(window_, &processId);
  return processId;
}

// Linear search; the first entry with the name wins.
HWND MainWindowMap::Control(std::string_view name) const {
  for (const NamedControl& c : controls_) {
    if (c.name == name) return c.window;
  }
  return nullptr;
}

std::string MainWindowMap::NameOf(HWND window) const {
  for (const NamedControl& c : controls_) {
    if (c.window == window) return c.name;
  }
  return "";
}

HWND FindProcessWindow(DWORD processId, const wchar_t* className) {
  FindRequest request{className, processId, nullptr};
  EnumWindows(MatchTopLevel, reinterpret_cast<LPARAM>(&request));
  return request.found;
}

}  // namespace kelvo::uidriver
