#include "web/box_json.h"

#include <cinttypes>
#include <cstdio>
#include <ctime>

#include "text/utf.h"

namespace kelvo::web {

const char* StateName(service::PowerState state) {
  switch (state) {
    case service::PowerState::kOn:
      return "on";
    case service::PowerState::kOff:
      return "off";
    case service::PowerState::kUnknown:
      break;
  }
  return "unknown";
}

std::string UtcTimestamp(std::int64_t unixMs) {
  const std::int64_t seconds = unixMs >= 0 ? unixMs / 1000 : (unixMs - 999) / 1000;
  const std::int64_t millis = unixMs - seconds * 1000;
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm parts{};
  gmtime_r(&time, &parts);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d" "Z", parts.tm_year + 1900,
                parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, static_cast<int>(millis));
  return text;
}

nlohmann::json BoxJson(const service::BoxStatus& box) {
  nlohmann::json json = nlohmann::json::object();
  json["index"] = box.index;
  json["id"] = box.id.empty() ? nlohmann::json(nullptr) : nlohmann::json(box.id);
  json["alias"] = Utf16ToUtf8(box.alias);
  json["valid"] = box.valid;
  json["state"] = StateName(box.state);
  json["connected"] = box.connected;
  json["resetting"] = box.resetting;
  json["last_changed"] = box.lastChangedMs == 0 ? nlohmann::json(nullptr) : nlohmann::json(UtcTimestamp(box.lastChangedMs));
  return json;
}

nlohmann::json BoxListJson(const std::vector<service::BoxStatus>& boxes) {
  nlohmann::json list = nlohmann::json::array();
  for (const service::BoxStatus& box : boxes) list.push_back(BoxJson(box));
  return list;
}

}  // namespace kelvo::web
