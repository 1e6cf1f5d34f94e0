#pragma once
// What the driver prints: one "key=value" line per fact, values in UTF-8
// with backslash, CR and LF escaped (\\, \r, \n), so that every value is
// one line.
#include <windows.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "testing/wine/driver/main_window_map.h"

namespace kelvo::uidriver {

class Report {
 public:
  void Add(std::string key, std::string value) {
    lines_.emplace_back(std::move(key), std::move(value));
  }
  void Add(std::string key, std::wstring_view value) { Add(std::move(key), Escaped(value)); }
  void Add(std::string key, long long value) { Add(std::move(key), std::to_string(value)); }

  // True when some line reads exactly `line` ("key=value", value escaped).
  bool Has(std::string_view line) const;
  void Print() const;

  static std::string Escaped(std::wstring_view text);

 private:
  std::vector<std::pair<std::string, std::string>> lines_;
};

// Everything the main window shows: texts, visibility, rows, lines, status
// panels, the focus, and the hint window.
Report StateOf(const MainWindowMap& map);
// Screen rectangles (which are X root coordinates under wine) of the window,
// its client area and every named control, as "left,top,width,height".
Report RectanglesOf(const MainWindowMap& map);
// The message form that is open: title, text, button captions, the focused
// button and its rectangle; "dialog=none" when none is.
Report DialogOf(DWORD processId);

}  // namespace kelvo::uidriver
