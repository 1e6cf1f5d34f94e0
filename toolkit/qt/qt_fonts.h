#pragma once
// The model's fonts as Qt fonts: Tahoma where it is installed (or where
// wine ships it), else the desktop's sans font, at the model's pixel height.
#include <QFont>
#include <QString>

#include "toolkit/font.h"

namespace kelvo::toolkit::qt {

class FontChooser {
 public:
  // Loads the Tahoma that wine ships when the system has none.
  FontChooser();
  QFont For(const Font& font) const;
  // The font of message forms and hints: the desktop's own.
  QFont SystemFont() const;

 private:
  QString family_;
};

}  // namespace kelvo::toolkit::qt
