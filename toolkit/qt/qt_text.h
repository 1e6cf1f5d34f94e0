#pragma once
// Texts between the model (UTF-16) and Qt.
#include <QString>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::toolkit::qt {

// `text` as Qt shows it: every line end (CR LF, a lone CR, a lone LF)
// becomes LF, since Qt draws a lone CR as a blank.
QString ToDisplayText(std::u16string_view text);
// Lines joined by LF.
QString JoinLines(const std::vector<std::u16string>& lines);
// A name for the accessibility bus.
QString FromUtf8(std::string_view text);

}  // namespace kelvo::toolkit::qt
