/*
 * Keeps BoxRoster's list current from the service's events and works out the key each box's topics
 * are made from. Apply and Update both find a box's place through SlotOf, then append, erase or
 * overwrite that entry. KeysOf makes two passes: it first counts, for boxes without an id, how
 * many carry each alias and how many of those are connected, and then uses those counts to key or
 * reject each box.
 */
#include "mqtt/box_roster.h"

#include <map>

#include "text/utf.h"

namespace kelvo::mqtt {

using service::BoxEvent;
using service::BoxEventKind;
using service::BoxStatus;

void BoxRoster::Reset(std::vector<BoxStatus> boxes) { boxes_ = std::move(boxes); }

// Boxes with an id match on the id; boxes without one match only other id-less entries with the
// same index. The first match whose connected flag is the opposite of preferDisconnected wins;
// failing that, the first match of any kind.
std::size_t BoxRoster::SlotOf(const BoxStatus& box, bool preferDisconnected) const {
  std::size_t found = boxes_.size();
  for (std::size_t slot = 0; slot < boxes_.size(); ++slot) {
    const BoxStatus& known = boxes_[slot];
    const bool same = box.id.empty() ? known.id.empty() && known.index == box.index : known.id == box.id;
    if (!same) continue;
    if (known.connected != preferDisconnected) return slot;
    if (found == boxes_.size()) found = slot;
  }
  return found;
}

void BoxRoster::Apply(const BoxEvent& event) {
  switch (event.kind) {
    case BoxEventKind::kArrived:
      // With an id, a box that comes back is the one still listed as gone.
      if (!event.box.id.empty() && SlotOf(event.box, true) != boxes_.size()) break;
      boxes_.push_back(event.box);
      return;
    case BoxEventKind::kDropped: {
      // A drop erases the disconnected match, or else the first match. A box that is not listed
      // leaves the list unchanged.
      const std::size_t slot = SlotOf(event.box, true);
      if (slot != boxes_.size()) boxes_.erase(boxes_.begin() + static_cast<std::ptrdiff_t>(slot));
      return;
    }
    case BoxEventKind::kRemoved:
    case BoxEventKind::kStateChanged:
    case BoxEventKind::kAliasChanged:
    case BoxEventKind::kResetChanged:
      break;
  }
  Update(event.box);
}

void BoxRoster::Update(const BoxStatus& box) {
  const std::size_t slot = SlotOf(box, false);
  if (slot == boxes_.size()) {
    boxes_.push_back(box);
  } else {
    boxes_[slot] = box;
  }
}

BoxKeys KeysOf(const std::vector<BoxStatus>& boxes) {
  // How many boxes without an id carry each alias, and how many of them are connected.
  struct Carriers {
    int all = 0;
    int connected = 0;
  };
  std::map<std::u16string, Carriers> carriers;
  for (const BoxStatus& box : boxes) {
    if (!box.id.empty() || !box.valid || box.alias.empty()) continue;
    Carriers& count = carriers[box.alias];
    ++count.all;
    count.connected += box.connected ? 1 : 0;
  }
  BoxKeys keys;
  for (const BoxStatus& box : boxes) {
    if (!box.id.empty()) {
      keys.keyed.push_back({box.id, box});
    } else if (!box.valid) {
      keys.unkeyed.push_back({box, "the library gives no id and its alias record is invalid"});
    } else if (box.alias.empty()) {
      keys.unkeyed.push_back({box, "the library gives no id and its alias is empty"});
    } else {
      const Carriers& count = carriers[box.alias];
      // Suppose three id-less boxes carry alias "A" and only one is connected: count is {3, 1}, so
      // that connected box gets "A" and the other two are unkeyed. With two connected, none of the
      // three is keyed.
      const bool sole = count.all == 1 || (count.connected == 1 && box.connected);
      if (sole) {
        keys.keyed.push_back({Utf16ToUtf8(box.alias), box});
      } else {
        keys.unkeyed.push_back({box, "the library gives no id and another box carries the same alias"});
      }
    }
  }
  return keys;
}

}  // namespace kelvo::mqtt
