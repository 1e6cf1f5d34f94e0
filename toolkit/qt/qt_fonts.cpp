#include "toolkit/qt/qt_fonts.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>

#include "toolkit/qt/qt_text.h"

namespace kelvo::toolkit::qt {
namespace {

// Only wine's regular face: its bold file draws hardly heavier than the
// regular one at the window's 12 px (GroupBox5's bold caption looked normal),
// so a bold request gets the regular face emboldened by Qt instead, which
// reads as bold as Tahoma Bold does on Windows.
constexpr const char* kWineTahoma = "/usr/share/wine/fonts/tahoma.ttf";
const QString kTahoma = QStringLiteral("Tahoma");

bool TahomaAvailable() {
  if (QFontDatabase::hasFamily(kTahoma)) return true;
  if (!QFile::exists(QString::fromLatin1(kWineTahoma))) return false;
  // The families a loaded file brings answer without a second look-up.
  const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(kWineTahoma));
  return id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(kTahoma);
}

}  // namespace

FontChooser::FontChooser()
    : family_(TahomaAvailable() ? kTahoma
                                : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family()) {}

QFont FontChooser::For(const Font& font) const {
  if (font.systemKind) return SystemFont();
  // The design names Tahoma; any other face it names is used if present.
  QFont chosen(font.face == u"Tahoma" || font.face.empty()
                   ? family_
                   : ToDisplayText(font.face));
  chosen.setPixelSize(font.heightPx > 0 ? font.heightPx : 12);
  chosen.setBold(font.bold);
  return chosen;
}

QFont FontChooser::SystemFont() const { return QApplication::font(); }

}  // namespace kelvo::toolkit::qt
