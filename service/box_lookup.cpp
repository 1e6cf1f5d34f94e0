/*
 * Resolves a BoxRef against a snapshot of listed boxes. A name matches valid, non-empty aliases
 * first and falls back to ids, and the candidates found become one Outcome.
 */
#include "service/box_lookup.h"

#include "text/utf.h"

namespace kelvo::service {
namespace {

Outcome FromCandidates(std::vector<BoxStatus> candidates) {
  Outcome outcome;
  if (candidates.empty()) {
    outcome.failure = Failure::kNotFound;
  } else if (candidates.size() > 1) {
    outcome.failure = Failure::kAmbiguous;
  } else if (!candidates.front().connected) {
    outcome.failure = Failure::kGone;
  }
  outcome.boxes = std::move(candidates);
  return outcome;
}

std::vector<BoxStatus> WithId(const std::vector<BoxStatus>& boxes, const std::u16string& text) {
  std::vector<BoxStatus> found;
  const std::string id = Utf16ToUtf8(text);
  for (const BoxStatus& box : boxes) {
    // Boxes without an id never match, so an id lookup cannot hit them.
    if (!box.id.empty() && box.id == id) found.push_back(box);
  }
  return found;
}

}  // namespace

bool NamedByAlias(const BoxStatus& box, const BoxRef& ref) {
  return ref.kind == BoxRef::Kind::kName && box.valid && !box.alias.empty() &&
         box.alias == ref.text;
}

Outcome LookUpBox(const std::vector<BoxStatus>& boxes, const BoxRef& ref) {
  if (ref.kind == BoxRef::Kind::kName) {
    std::vector<BoxStatus> byAlias;
    for (const BoxStatus& box : boxes) {
      if (NamedByAlias(box, ref)) byAlias.push_back(box);
    }
    // Alias matches win, so a name equal to one box's alias and another's id finds only the alias
    // holder.
    if (!byAlias.empty()) return FromCandidates(std::move(byAlias));
  }
  return FromCandidates(WithId(boxes, ref.text));
}

}  // namespace kelvo::service
