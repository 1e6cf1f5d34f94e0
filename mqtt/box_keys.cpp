/*
 * Gives each listed box an MQTT key: its library id when it has one, otherwise its alias as UTF-8
 * when that alias singles it out, and sets every other box aside with the reason. A first pass
 * counts, per alias, the valid id-less boxes carrying it and how many of them are connected. The
 * second pass uses those counts to choose, and both lists keep the input order.
 */
#include "mqtt/box_keys.h"

#include <map>

#include "text/utf.h"

namespace kelvo::mqtt {

using service::BoxStatus;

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
      // An alias shared by several boxes still keys the only connected one among them; e.g. two
      // "Lager" boxes, one connected, give all 2 and connected 1, so the connected box is keyed
      // and the other set aside.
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
