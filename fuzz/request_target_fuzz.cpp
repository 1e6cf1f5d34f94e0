// The request target as the HTTP face cuts and decodes it: whatever bytes
// a peer sends, a parsed target holds only well-formed UTF-8 without NUL,
// each segment percent-encoded again parses back to itself, and routing it
// never fails.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/fuzz_support.h"
#include "web/request_target.h"
#include "web/routes.h"

namespace {

using kelvo::fuzz::Require;

std::string EncodeEveryByte(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%%%02X", c);
    out += hex;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string target(reinterpret_cast<const char*>(data), size);
  const std::optional<kelvo::web::RequestTarget> parsed = kelvo::web::ParseRequestTarget(target);
  if (!parsed) return 0;
  std::string again;
  for (const std::string& segment : parsed->segments) {
    Require(kelvo::fuzz::IsValidUtf8(segment), "a segment is well-formed UTF-8");
    Require(segment.find('\0') == std::string::npos, "a segment holds no NUL");
    again += "/" + EncodeEveryByte(segment);
  }
  for (const auto& [key, value] : parsed->query) {
    Require(kelvo::fuzz::IsValidUtf8(key) && kelvo::fuzz::IsValidUtf8(value), "query texts are UTF-8");
  }
  if (again.empty()) again = "/";
  const std::optional<kelvo::web::RequestTarget> reparsed = kelvo::web::ParseRequestTarget(again);
  Require(reparsed && reparsed->segments == parsed->segments, "encoded segments parse back to themselves");
  const std::optional<kelvo::web::Route> route = kelvo::web::FindRoute(*parsed);
  if (route && !route->name.empty()) Require(route->name == parsed->segments.at(3), "a box's name is its segment");
  return 0;
}
