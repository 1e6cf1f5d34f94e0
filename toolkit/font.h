#pragma once
// A control's font as the model knows it. `systemKind` marks the fonts the
// platform chooses itself (menu bar, status bar); face and height are then
// left to the backend.
#include <string>

namespace kelvo::toolkit {

struct Font {
  std::u16string face;
  int heightPx = 0;  // character height at 96 dpi
  bool bold = false;
  bool systemKind = false;
  bool operator==(const Font&) const = default;
};

}  // namespace kelvo::toolkit
