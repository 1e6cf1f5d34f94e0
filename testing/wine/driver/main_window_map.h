#pragma once
// The running program's main window and its controls under their design
// names. Controls are recognised as a user would: group boxes by caption,
// the one list, memo, edit field, label and status bar by kind, and push
// buttons by their group and their place from the top.
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::uidriver {

struct NamedControl {
  std::string name;
  HWND window = nullptr;
};

class MainWindowMap {
 public:
  // The visible main window "KelvoUSB-C" with every control it names;
  // nullopt while there is none, or while its controls are still missing.
  static std::optional<MainWindowMap> Find();

  HWND Window() const { return window_; }
  DWORD ProcessId() const;
  // nullptr for a name the window does not have.
  HWND Control(std::string_view name) const;
  // "" for a window that is none of the named controls.
  std::string NameOf(HWND window) const;
  const std::vector<NamedControl>& Controls() const { return controls_; }

 private:
  explicit MainWindowMap(HWND window) : window_(window) {}
  bool Collect();

  HWND window_;
  std::vector<NamedControl> controls_;
};

// The visible top-level window of `className` owned by process `processId`;
// nullptr for none.
HWND FindProcessWindow(DWORD processId, const wchar_t* className);

}  // namespace kelvo::uidriver
