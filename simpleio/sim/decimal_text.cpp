/*
 * Both parsers first check the text's shape with IsCanonicalDigits, then let std::from_chars
 * compute the value and reject a range error or leftover characters, so "007", "+7", " 7" and ""
 * all give nullopt.
 */
#include "simpleio/sim/decimal_text.h"

#include <charconv>

namespace kelvo::sim {
namespace {

// A lone "0" passes, but any longer text starting with '0' fails, so each value has exactly one
// spelling.
bool IsCanonicalDigits(std::string_view text) {
  if (text.empty() || (text.size() > 1 && text.front() == '0')) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

std::optional<std::uint64_t> ParseUnsignedDecimal(std::string_view text, std::uint64_t max) {
  if (!IsCanonicalDigits(text)) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value > max) return std::nullopt;
  return value;
}

std::optional<std::int32_t> ParseSignedDecimal(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  const std::string_view digits = negative ? text.substr(1) : text;
  if (!IsCanonicalDigits(digits) || (negative && digits == "0")) return std::nullopt;
  std::int32_t value = 0;
  // from_chars parses the whole text, '-' included, so "-2147483648" is accepted while
  // "2147483648" fails as out of range.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace kelvo::sim
