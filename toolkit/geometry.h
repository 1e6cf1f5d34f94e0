#pragma once
// Positions and sizes in pixels at 96 dots per inch; a backend scales them
// to the display. A control's position is relative to its parent's top-left.
namespace kelvo::toolkit {

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Rect&) const = default;

  // True when `p` (in the same coordinates as left/top) lies inside.
  bool Contains(Point p) const {
    return p.x >= left && p.y >= top && p.x < left + width && p.y < top + height;
  }
};

}  // namespace kelvo::toolkit
