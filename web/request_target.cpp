/*
 * Parses an origin-form request target into decoded path segments and query pairs.
 * ParseRequestTarget cuts the path at '/' and the query at '&' before decoding each piece through
 * DecodeText, so an encoded separator stays inside its segment or value. It refuses the whole
 * target when any piece fails percent-decoding, is not UTF-8, or holds a NUL.
 */
#include "web/request_target.h"

#include "text/ascii.h"
#include "text/utf.h"

namespace kelvo::web {
namespace {

// The decoded piece, refused when it is not a text we can name a box with.
std::optional<std::string> DecodeText(std::string_view piece, bool plusIsSpace) {
  // A "%00" decodes to a NUL here, and the check below refuses it.
  std::optional<std::string> decoded = PercentDecode(piece, plusIsSpace);
  if (!decoded || !IsUtf8(*decoded) || decoded->find('\0') != std::string::npos) return std::nullopt;
  return decoded;
}

// Cuts `text` at every `separator`; an empty text is one empty piece.
std::vector<std::string_view> Cut(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace

// A repeated name yields its first value; "?by" alone gives "by" the value "".
std::optional<std::string> RequestTarget::Query(std::string_view name) const {
  for (const auto& [key, value] : query) {
    if (key == name) return value;
  }
  return std::nullopt;
}

std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%') {
      // A '%' needs two characters after it: "%4" at the end gives nullopt, while "%41" of size 3
      // passes because 0+2 < 3.
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = HexDigitValue(text[i + 1]);
      const int low = HexDigitValue(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      // "%2F" becomes '/', which no longer splits because cutting happened before decoding.
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else if (c == '+' && plusIsSpace) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

bool IsUtf8(std::string_view text) {
  // The core's decoder replaces what is malformed, so a text is well-formed
  // exactly when it comes back unchanged.
  return Utf16ToUtf8(Utf8ToUtf16(text)) == text;
}

std::optional<RequestTarget> ParseRequestTarget(std::string_view target) {
  if (target.empty() || target.front() != '/') return std::nullopt;
  const std::size_t mark = target.find('?');
  // The path drops the leading '/' and stops before '?': "/?x=1" gives an empty path.
  const std::string_view path = target.substr(1, mark == std::string_view::npos ? target.npos : mark - 1);
  RequestTarget parsed;
  for (std::string_view piece : Cut(path, '/')) {
    std::optional<std::string> segment = DecodeText(piece, false);
    if (!segment) return std::nullopt;
    parsed.segments.push_back(std::move(*segment));
  }
  // "/" yields no segments, but "//" keeps its two empty segments.
  if (parsed.segments.size() == 1 && parsed.segments.front().empty()) parsed.segments.clear();
  if (mark == std::string_view::npos) return parsed;
  for (std::string_view pair : Cut(target.substr(mark + 1), '&')) {
    // Empty pairs from "&&" or a trailing "&" are skipped; a pair without '=' gets the value "".
    if (pair.empty()) continue;
    const std::size_t equals = pair.find('=');
    std::optional<std::string> key = DecodeText(pair.substr(0, equals), true);
    std::optional<std::string> value =
        DecodeText(equals == std::string_view::npos ? std::string_view{} : pair.substr(equals + 1), true);
    if (!key || !value) return std::nullopt;
    parsed.query.emplace_back(std::move(*key), std::move(*value));
  }
  return parsed;
}

}  // namespace kelvo::web
