#pragma once
// The identity each box's topics are made from, and the boxes that get none.
#include <string>
#include <vector>

#include "service/box_status.h"

namespace kelvo::mqtt {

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
