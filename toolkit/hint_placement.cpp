#include "toolkit/hint_placement.h"

#include <algorithm>

namespace kelvo::toolkit {
namespace {

// The arrow's tip is at the pointer; its body takes about two thirds of the
// cursor's height below it.
int ArrowBelowTip(int cursorHeight) { return cursorHeight * 2 / 3; }
// The gap between the pointer and a hint flipped above it.
constexpr int kGapAbove = 2;

}  // namespace

Point PlaceHint(const HintPlacementMetrics& m) {
  const Rect& work = m.workArea;
  Point place{m.pointer.x, m.pointer.y + ArrowBelowTip(m.cursorHeight)};
  if (place.y + m.hint.height > work.top + work.height) {
    place.y = m.pointer.y - m.hint.height - kGapAbove;
  }
  // The left edge wins over the right one for a hint wider than the area.
  place.x = std::max(std::min(place.x, work.left + work.width - m.hint.width), work.left);
  place.y = std::max(place.y, work.top);
  return place;
}

}  // namespace kelvo::toolkit
