/*
 * Converts model text to QString for Qt. ToDisplayText normalises line ends by splitting the text
 * into display lines and rejoining them with LF.
 */
#include "toolkit/qt/qt_text.h"

#include "toolkit/display_lines.h"

namespace kelvo::toolkit::qt {
namespace {

QString FromUtf16(std::u16string_view text) {
  // The UTF-16 code units are taken as QChars one for one, so no decoding happens.
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

}  // namespace

QString ToDisplayText(std::u16string_view text) { return JoinLines(SplitDisplayLines(text)); }

QString JoinLines(const std::vector<std::u16string>& lines) {
  QString joined;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) joined += QChar(u'\n');
    joined += FromUtf16(lines[i]);
  }
  return joined;
}

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace kelvo::toolkit::qt
