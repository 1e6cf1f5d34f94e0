/*
 * Renders the service's box status as JSON for the API. BoxJson maps one record field by field,
 * turning the alias from UTF-16 into UTF-8 and the state into its word, and BoxListJson applies
 * BoxJson to each record.
 */
#include "web/box_json.h"

#include <cinttypes>
#include <cstdio>
#include <ctime>

#include "text/utf.h"

namespace kelvo::web {

nlohmann::json BoxJson(const service::BoxStatus& box) {
  nlohmann::json json = nlohmann::json::object();
  json["index"] = box.index;
  json["id"] = box.id.empty() ? nlohmann::json(nullptr) : nlohmann::json(box.id);
  json["alias"] = Utf16ToUtf8(box.alias);
  json["valid"] = box.valid;
  json["state"] = service::PowerStateWord(box.state);
  json["connected"] = box.connected;
  json["resetting"] = box.resetting;
  // A lastChangedMs of zero stands for never seen, so the field is null instead of a timestamp.
  json["last_changed"] = box.lastChangedMs == 0 ? nlohmann::json(nullptr) : nlohmann::json(service::UtcTimestamp(box.lastChangedMs));
  return json;
}

nlohmann::json BoxListJson(const std::vector<service::BoxStatus>& boxes) {
  nlohmann::json list = nlohmann::json::array();
  for (const service::BoxStatus& box : boxes) list.push_back(BoxJson(box));
  return list;
}

}  // namespace kelvo::web
