#pragma once
// Where the parts of a message form go: the icon at the top left, the text
// to its right, the buttons in one row centred below both. Sizes are in
// display pixels and derive from the message font's dialog units, so the
// form grows with the font and the display setting.
#include <vector>

#include "toolkit/geometry.h"

namespace kelvo::toolkit {

struct MessageFormMetrics {
  Size textSize;                   // the text as it wraps
  Size dialogUnit;                 // the font's average character width and its height
  Size iconSize;                   // {0, 0} for a form without an icon
  std::vector<int> captionWidths;  // one per button, as drawn
};

struct MessageFormLayout {
  Size client;
  Rect icon;
  Rect text;
  std::vector<Rect> buttons;
};

// The width beyond which a line of the text wraps: half the screen's.
constexpr int MessageTextWrapWidth(int screenWidth) { return screenWidth / 2; }

// The layout of a form with `metrics`; every part lies inside `client`.
MessageFormLayout LayOutMessageForm(const MessageFormMetrics& metrics);

// The top-left corner of a form of `frameSize` centred in `area` (the
// screen, or the owner window for a form not centred on the screen).
constexpr Point CentredIn(const Rect& area, const Size& frameSize) {
  return {area.left + (area.width - frameSize.width) / 2,
          area.top + (area.height - frameSize.height) / 2};
}

}  // namespace kelvo::toolkit
