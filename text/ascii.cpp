/*
 * Builds the whole-text ASCII helpers on the header's per-character rules, so case mapping and
 * comparison never depend on the system's locale.
 */
#include "text/ascii.h"

#include <algorithm>

namespace kelvo {

bool OnlyAsciiDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return IsAsciiDigit(c); });
}

std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = LowerAscii(c);
  return lower;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

// An empty or all-blank text gives an empty view; otherwise the view runs from the first to the
// last non-blank, e.g. "  ab " with kSpaceAndTab gives "ab", and it points into the caller's text.
std::string_view TrimAscii(std::string_view text, std::string_view blanks) {
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace kelvo
