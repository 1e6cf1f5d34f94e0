#pragma once
// The MQTT face's own picture of the boxes: a list taken once, kept up to
// date from the service's events in their order (the events carry the box
// after each change, and the list the service hands out may lag behind
// them), and the identity each box's topics are made from.
#include <string>
#include <vector>

#include "service/box_status.h"

namespace kelvo::mqtt {

class BoxRoster {
 public:
  // Starts over from a whole list (BoxControl::List).
  void Reset(std::vector<service::BoxStatus> boxes);
  // Applies one event: arrived adds the box, dropped takes it out, every other
  // event replaces what was known of it. A box is the same box when its id is;
  // without ids, when its index is (the connected one first, except for a drop).
  void Apply(const service::BoxEvent& event);
  // Replaces what is known of `box` (a command's read-back), as an event would.
  void Update(const service::BoxStatus& box);

  const std::vector<service::BoxStatus>& Boxes() const { return boxes_; }

 private:
  // The slot of the box that `box` is a newer reading of; boxes_.size() when none.
  std::size_t SlotOf(const service::BoxStatus& box, bool preferDisconnected) const;

  std::vector<service::BoxStatus> boxes_;
};

// A box with the identity its topics are made from.
struct KeyedBox {
  std::string key;  // the id; without one, the alias in UTF-8
  service::BoxStatus box;
};
// A box that gets no topics, and why (for the log).
struct UnkeyedBox {
  service::BoxStatus box;
  std::string why;
};
struct BoxKeys {
  std::vector<KeyedBox> keyed;
  std::vector<UnkeyedBox> unkeyed;
};

// Every box's key: its id; without an id its valid, non-empty alias where no
// other box without an id carries it (where one of those is connected and the
// others are gone, the connected one keeps it). The rest get no topics.
BoxKeys KeysOf(const std::vector<service::BoxStatus>& boxes);

}  // namespace kelvo::mqtt
