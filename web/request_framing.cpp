/*
 * Checks a request head for framing that two HTTP readers could disagree on. It returns a sentence
 * for the problem's detail, or nullopt when the framing is sound. FramingProblem walks every
 * header once, counting Content-Length and Transfer-Encoding by case-insensitive name and keeping
 * the last value of each. It then applies its checks in a fixed order, so the first refusal met is
 * the one reported.
 */
#include "web/request_framing.h"

#include <algorithm>
#include <cctype>

namespace kelvo::web {
namespace {

// Names compare ASCII case-insensitively; each char goes through unsigned char because tolower is
// undefined for negative values.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// RFC 9110's tchar.
bool IsTokenCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsToken(std::string_view text) { return !text.empty() && std::all_of(text.begin(), text.end(), IsTokenCharacter); }

bool IsDecimal(std::string_view text) {
  // At most 18 digits keeps the number below 10^18, within a signed 64-bit integer.
  return !text.empty() && text.size() <= 18 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Called only after IsDecimal has passed, so an empty text never reaches it; "000" counts as zero.
bool IsZero(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == '0'; });
}

// Methods whose body the service never reads.
bool ReadsNoBody(std::string_view method) { return method == "GET" || method == "HEAD" || method == "OPTIONS"; }

}  // namespace

std::optional<std::string> FramingProblem(std::string_view method, const HeaderList& headers) {
  const std::string* length = nullptr;
  const std::string* encoding = nullptr;
  int lengths = 0;
  int encodings = 0;
  for (const auto& [name, value] : headers) {
    // Checked for every header before any counting result is used, so a bad name is reported
    // first.
    if (!IsToken(name)) return "A header name is not a token (a blank or another separator in it).";
    if (SameName(name, "Content-Length")) {
      ++lengths;
      length = &value;
    } else if (SameName(name, "Transfer-Encoding")) {
      ++encodings;
      encoding = &value;
    }
  }
  if (lengths > 1) return "Content-Length is given more than once; send it once.";
  if (encodings > 1) return "Transfer-Encoding is given more than once; send it once.";
  if (length && encoding) return "Content-Length and Transfer-Encoding are both given; send one of them.";
  if (length && !IsDecimal(*length)) return "Content-Length is not a decimal number of bytes.";
  // The value is matched case-insensitively and must be exactly "chunked": "gzip, chunked" is
  // refused.
  if (encoding && !SameName(*encoding, "chunked")) return "Transfer-Encoding other than chunked alone is not taken.";
  // Chunked always counts as a body, even if empty. "Content-Length: 0" or "000" does not count,
  // so a GET with it passes.
  const bool body = encoding || (length && !IsZero(*length));
  if (body && ReadsNoBody(method)) return std::string(method) + " takes no body; send it without one.";
  return std::nullopt;
}

}  // namespace kelvo::web
