#include "web/media_types.h"

#include <vector>

#include "text/ascii.h"

namespace kelvo::web {
namespace {

struct AcceptEntry {
  std::string type;   // "text/plain", "text/*", "*/*"
  bool refused = false;  // q=0
};

// Examples: "0" and "0.000" give true; "0.5" gives false; "00" gives false because the second
// character must be '.'.
bool IsZeroQuality(std::string_view value) {
  // "0", "0.", "0.0", "0.000": nothing but zeros after the point.
  if (value.empty() || value.front() != '0') return false;
  value.remove_prefix(1);
  if (value.empty()) return true;
  if (value.front() != '.') return false;
  value.remove_prefix(1);
  for (char c : value) {
    if (c != '0') return false;
  }
  return true;
}

std::vector<AcceptEntry> Entries(std::string_view accept) {
  std::vector<AcceptEntry> entries;
  while (!accept.empty()) {
    const std::size_t comma = accept.find(',');
    const std::string_view item = accept.substr(0, comma);
    accept = comma == std::string_view::npos ? std::string_view{} : accept.substr(comma + 1);
    // Items with no type, such as the empty one between ",,", are skipped without an entry.
    AcceptEntry entry{MediaTypeOf(item)};
    if (entry.type.empty()) continue;
    std::string_view parameters = item;
    while (true) {
      const std::size_t semicolon = parameters.find(';');
      if (semicolon == std::string_view::npos) break;
      parameters = parameters.substr(semicolon + 1);
      const std::string_view parameter = TrimAscii(parameters.substr(0, parameters.find(';')), kSpaceAndTab);
      // The loop keeps going after a match, so an item's last q parameter decides; a bare "q=" is
      // too short and is ignored.
      if (parameter.size() > 2 && (parameter[0] == 'q' || parameter[0] == 'Q') && parameter[1] == '=') {
        entry.refused = IsZeroQuality(parameter.substr(2));
      }
    }
    entries.push_back(entry);
  }
  return entries;
}

}  // namespace

std::string MediaTypeOf(std::string_view contentType) {
  return LowerAscii(TrimAscii(contentType.substr(0, contentType.find(';')), kSpaceAndTab));
}

bool Accepts(std::string_view accept, std::string_view type) {
  const std::vector<AcceptEntry> entries = Entries(accept);
  // A header that yields no entries, whether empty or only blank items, allows every type.
  if (entries.empty()) return true;
  const std::string_view family = type.substr(0, type.find('/'));
  const std::string familyWildcard = std::string(family) + "/*";
  // The most specific entry decides, as the rules of content negotiation say.
  for (const std::string_view candidate : {type, std::string_view(familyWildcard), std::string_view("*/*")}) {
    for (const AcceptEntry& entry : entries) {
      if (entry.type == candidate) return !entry.refused;
    }
  }
  return false;
}

// Wildcards never count here, and an empty header gives false.
bool AsksFor(std::string_view accept, std::string_view type) {
  for (const AcceptEntry& entry : Entries(accept)) {
    if (entry.type == type) return !entry.refused;
  }
  return false;
}

}  // namespace kelvo::web
