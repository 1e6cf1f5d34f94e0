#pragma once
// Where a hint window goes: just below the pointer's arrow, or above the
// pointer when there is no room below, and always inside the work area of
// the pointer's screen. Every backend places its hint window by this rule,
// in its own display pixels.
#include "toolkit/geometry.h"

namespace kelvo::toolkit {

struct HintPlacementMetrics {
  Point pointer;      // screen coordinates
  Size hint;          // the hint window, frame included
  Rect workArea;      // the pointer's screen without task bars
  int cursorHeight;   // the system's pointer size
};

// The hint window's top-left corner on the screen.
Point PlaceHint(const HintPlacementMetrics& metrics);

}  // namespace kelvo::toolkit
