// The framing rules of a request's head: the first line is the method, each
// further line a header ("name: value", cut at the first colon as the HTTP
// library cuts it). Whatever the head, a head that passes frames its body
// one way only: never both framing headers, neither of them twice, a length
// of decimal digits, chunked alone, and no body where none is read.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "web/request_framing.h"

namespace {

using kelvo::fuzz::Require;

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

kelvo::web::HeaderList HeadersOf(std::string_view text, std::string& method) {
  kelvo::web::HeaderList headers;
  bool first = true;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (first) {
      method = std::string(line);
      first = false;
      continue;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  }
  return headers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string method;
  const kelvo::web::HeaderList headers =
      HeadersOf(std::string_view(reinterpret_cast<const char*>(data), size), method);
  if (kelvo::web::FramingProblem(method, headers)) return 0;

  int lengths = 0;
  int encodings = 0;
  bool body = false;
  for (const auto& [name, value] : headers) {
    Require(!name.empty() && name.find_first_of(" \t\r\n:") == std::string::npos, "a header name is a token");
    if (SameName(name, "Content-Length")) {
      ++lengths;
      Require(!value.empty() && value.find_first_not_of("0123456789") == std::string::npos,
              "a length is decimal digits");
      body = body || value.find_first_not_of('0') != std::string::npos;
    }
    if (SameName(name, "Transfer-Encoding")) {
      ++encodings;
      Require(SameName(value, "chunked"), "chunked is the only encoding");
      body = true;
    }
  }
  Require(lengths <= 1 && encodings <= 1, "neither framing header twice");
  Require(lengths + encodings <= 1, "never both framing headers");
  Require(!body || (method != "GET" && method != "HEAD" && method != "OPTIONS"), "no body where none is read");
  return 0;
}
