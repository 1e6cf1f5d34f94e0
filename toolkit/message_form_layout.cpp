/*
 * Computes where a message form's icon, text and buttons go in pixels, from the font's dialog
 * units, the wrapped text size and the caption widths. SpacingFor turns fixed dialog-unit
 * distances into pixels, and LayOutMessageForm fits the client area to the wider of the text block
 * and the button row.
 */
#include "toolkit/message_form_layout.h"

#include <algorithm>

namespace kelvo::toolkit {
namespace {

// Dialog units: four to an average character's width, eight to its height.
int HorizontalUnits(int units, const Size& dialogUnit) { return units * dialogUnit.width / 4; }
int VerticalUnits(int units, const Size& dialogUnit) { return units * dialogUnit.height / 8; }

struct Spacing {
  int marginX;
  int marginY;
  int iconGap;     // between the icon and the text
  int buttonsGap;  // between the text and the buttons
  int buttonGap;   // between two buttons
  int buttonWidth;
  int buttonHeight;
};

Spacing SpacingFor(const MessageFormMetrics& m) {
  const Size& du = m.dialogUnit;
  // Every button gets one width: the widest caption plus 12 units, but at least 50 units (100 px
  // for an 8-pixel unit).
  int widest = HorizontalUnits(50, du);
  for (int caption : m.captionWidths) {
    widest = std::max(widest, caption + HorizontalUnits(12, du));
  }
  return {HorizontalUnits(8, du), VerticalUnits(8, du),   HorizontalUnits(10, du),
          VerticalUnits(10, du),  HorizontalUnits(4, du), widest,
          VerticalUnits(14, du)};
}

}  // namespace

MessageFormLayout LayOutMessageForm(const MessageFormMetrics& m) {
  const Spacing s = SpacingFor(m);
  // A zero-width icon means none, so the text starts at the margin.
  const bool hasIcon = m.iconSize.width > 0;
  const int textLeft = s.marginX + (hasIcon ? m.iconSize.width + s.iconGap : 0);
  const int upperHeight = std::max(m.textSize.height, m.iconSize.height);

  const int count = static_cast<int>(m.captionWidths.size());
  // For example, three 100-pixel buttons with 8-pixel gaps make a 316-pixel row.
  const int rowWidth = count > 0 ? count * s.buttonWidth + (count - 1) * s.buttonGap : 0;
  const int contentWidth = std::max(textLeft - s.marginX + m.textSize.width, rowWidth);

  MessageFormLayout layout;
  layout.client.width = contentWidth + 2 * s.marginX;
  const int buttonsTop = s.marginY + upperHeight + s.buttonsGap;
  // Without buttons the button height is dropped, but the gap above them stays.
  layout.client.height = buttonsTop + (count > 0 ? s.buttonHeight : 0) + s.marginY;
  layout.icon = {s.marginX, s.marginY, m.iconSize.width, m.iconSize.height};
  layout.text = {textLeft, s.marginY, m.textSize.width, m.textSize.height};

  // The client is at least the row plus both margins wide, so the first button never starts left
  // of the margin.
  int left = (layout.client.width - rowWidth) / 2;
  for (int i = 0; i < count; ++i) {
    layout.buttons.push_back({left, buttonsTop, s.buttonWidth, s.buttonHeight});
    left += s.buttonWidth + s.buttonGap;
  }
  return layout;
}

}  // namespace kelvo::toolkit
