/*
 * Splits a text into screen lines and finds how far a shown list still matches the model's.
 */
#include "toolkit/display_lines.h"

#include <algorithm>

namespace kelvo::toolkit {

std::vector<std::u16string> SplitDisplayLines(std::u16string_view text) {
  std::vector<std::u16string> lines(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\r' || c == u'\n') {
      // A CR followed at once by LF counts as one break: "a\r\nb" gives two lines, while
      // "a\r\r\nb" gives three.
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      lines.emplace_back();
    } else {
      lines.back().push_back(c);
    }
  }
  return lines;
}

std::optional<std::size_t> FirstAppended(const std::vector<std::u16string>& shown,
                                         const std::vector<std::u16string>& now) {
  // Equal lists give shown.size(), which means there is nothing to append.
  if (shown.size() > now.size() || !std::equal(shown.begin(), shown.end(), now.begin())) {
    return std::nullopt;
  }
  return shown.size();
}

}  // namespace kelvo::toolkit
