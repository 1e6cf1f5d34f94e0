/*
 * Applies the program's locale-independent trimming and upper-casing to UTF-16 code units.
 */
#include "text/text_rules.h"

namespace kelvo {
namespace {
// Every code unit up to U+0020 counts, so U+0000, tab, CR and LF are trimmed as well.
bool IsBlankOrControl(char16_t c) { return c <= u' '; }
}  // namespace

std::u16string Trim(std::u16string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlankOrControl(text[begin])) ++begin;
  while (end > begin && IsBlankOrControl(text[end - 1])) --end;
  return std::u16string(text.substr(begin, end - begin));
}

std::u16string UpperAscii(std::u16string_view text) {
  std::u16string result(text);
  for (char16_t& c : result) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - (u'a' - u'A'));
  }
  return result;
}

}  // namespace kelvo
