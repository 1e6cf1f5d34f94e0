#pragma once
// A request's target as the face routes it: the path cut into segments
// before percent-decoding (so that an alias may hold an encoded "/"), and the
// query's pairs. HTTP itself is the library's; this is only the part of the
// URL that names our resources.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvo::web {

struct RequestTarget {
  std::vector<std::string> segments;                         // decoded UTF-8, "" between "//"
  std::vector<std::pair<std::string, std::string>> query;    // decoded, in order
  // The value of the first query pair named `name`, if any.
  std::optional<std::string> Query(std::string_view name) const;
};

// Percent-decodes `text` ("+" stays itself unless `plusIsSpace`). nullopt
// for a "%" not followed by two hex digits.
std::optional<std::string> PercentDecode(std::string_view text, bool plusIsSpace);

// Whether `text` is well-formed UTF-8.
bool IsUtf8(std::string_view text);

// Splits an origin-form target ("/api/v1/boxes/B%C3%BCro?by=id"). nullopt
// when it does not start with "/", holds a malformed escape, or decodes to
// something that is not UTF-8 or holds a NUL.
std::optional<RequestTarget> ParseRequestTarget(std::string_view target);

}  // namespace kelvo::web
