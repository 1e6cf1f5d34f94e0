#include "toolkit/qt/qt_fonts.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>

#include "toolkit/qt/qt_text.h"

namespace kelvo::toolkit::qt {
namespace {

constexpr const char* kWineFonts[] = {"/usr/share/wine/fonts/tahoma.ttf",
                                      "/usr/share/wine/fonts/tahomabd.ttf"};
const QString kTahoma = QStringLiteral("Tahoma");

bool TahomaAvailable() {
  if (QFontDatabase::hasFamily(kTahoma)) return true;
  // The families a loaded file brings answer without a second look-up.
  bool loaded = false;
  for (const char* file : kWineFonts) {
    if (!QFile::exists(QString::fromLatin1(file))) continue;
    const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
    loaded = (id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(kTahoma)) || loaded;
  }
  return loaded;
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
