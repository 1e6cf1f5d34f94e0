#pragma once
// A form's design as one declarative table, the toolkit's equivalent of a
// form file: every control with its parent, place, texts, font, hint, tab
// order and start visibility, the menu items and the timers. The views point
// to static texts; the form copies what it keeps.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "toolkit/geometry.h"

namespace kelvo::toolkit {

enum class ControlKind { kGroupBox, kListBox, kButton, kEdit, kMemo, kLabel, kStatusBar };

// Which font a control uses: the form's, the form's in bold, or the
// platform's own for its kind (status bars).
enum class FontChoice { kFormFont, kFormFontBold, kSystemFont };

// kBottom: follows the parent's bottom edge and width.
enum class Align { kNone, kBottom };

enum class TextAlignment { kLeft, kCenter };

enum class SystemColour { kButtonFace, kWindowText };

inline constexpr int kMaxPanels = 4;

// One row of the table. Fields after `align` apply to some kinds only.
struct ControlDesign {
  std::string_view name{};
  ControlKind kind = ControlKind::kGroupBox;
  std::string_view parent{};  // empty: the form itself
  Rect bounds{};
  std::u16string_view text{};
  std::u16string_view hint{};
  int tabOrder = 0;  // among the siblings of the same parent
  bool visible = true;
  FontChoice font = FontChoice::kFormFont;
  Align align = Align::kNone;
  // edit: most characters the user can type (0: no limit)
  int maxLength = 0;
  // list box
  int rowHeight = 0;
  bool multiSelect = false;
  // label
  bool autoSize = false;
  TextAlignment alignment = TextAlignment::kLeft;
  // memo
  bool verticalScrollBar = false;
  bool wordWrap = false;
  bool readOnly = false;
  // status bar
  int panelCount = 0;
  std::array<int, kMaxPanels> panelWidths{};
};

struct MenuItemDesign {
  std::string_view name{};
  std::u16string_view caption{};
  bool visible = true;
  std::u16string_view hint{};
};

struct TimerDesign {
  std::string_view name{};
  std::uint32_t intervalMs = 1000;
  bool enabled = false;
};

struct FormDesign {
  std::string_view name{};
  std::u16string_view caption{};
  Size clientSize{};
  std::u16string_view fontFace{};
  int fontHeightPx = 0;
  bool resizable = true;
  bool systemChoosesPosition = true;
  SystemColour background = SystemColour::kButtonFace;
  std::span<const ControlDesign> controls{};  // parents before children
  std::span<const MenuItemDesign> menu{};     // in menu-bar order
  std::span<const TimerDesign> timers{};
};

}  // namespace kelvo::toolkit
