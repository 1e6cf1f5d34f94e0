#include "mqtt/box_payloads.h"

#include <nlohmann/json.hpp>

#include "mqtt/topic_names.h"
#include "service/box_words.h"
#include "text/ascii.h"

namespace kelvo::mqtt {
namespace {

using nlohmann::json;

// The device block both entities of a box share, and the availability of
// the service and of the box (both must be online), and of the bridge to
// the service's broker where there is one.
json DeviceAndAvailability(const DiscoveryContext& context, std::string_view key, std::string_view name) {
  const std::string level = TopicLevelOf(key);
  const BoxTopics topics = TopicsOf(context.base, level);
  json device = {
      {"identifiers", json::array({"kelvousb_" + DiscoveryIdOf(context.base) + "_" + DiscoveryIdOf(key)})},
      {"name", name.empty() ? std::string(key) : std::string(name)},
      {"model", kModel},
      {"manufacturer", "KelvoUSB-C"},
  };
  if (!context.softwareVersion.empty()) device["sw_version"] = context.softwareVersion;
  json availability = json::array({{{"topic", ServiceStatusTopic(context.base)}}, {{"topic", topics.availability}}});
  if (!context.bridgeStateTopic.empty()) {
    availability.push_back(
        {{"topic", context.bridgeStateTopic}, {"payload_available", "1"}, {"payload_not_available", "0"}});
  }
  return json{
      {"device", device},
      {"availability", availability},
      {"availability_mode", "all"},
      {"payload_available", kOnline},
      {"payload_not_available", kOffline},
      {"json_attributes_topic", topics.attributes},
      {"qos", 1},
  };
}

std::string UniqueId(const DiscoveryContext& context, std::string_view key, std::string_view entity) {
  return "kelvousb_" + DiscoveryIdOf(context.base) + "_" + DiscoveryIdOf(key) + "_" + std::string(entity);
}

// Home Assistant's entity id for an entity: its domain, a dot and the
// unique id as Home Assistant makes an object id of it (lower case, each run
// of other characters one '_', none at either end), so that the entities
// keep the ids they had when the config carried an object id.
std::string DefaultEntityId(std::string_view domain, std::string_view uniqueId) {
  std::string slug;
  for (const char c : uniqueId) {
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if ((lower >= 'a' && lower <= 'z') || (lower >= '0' && lower <= '9')) {
      slug += lower;
    } else if (!slug.empty() && slug.back() != '_') {
      slug += '_';
    }
  }
  while (!slug.empty() && slug.back() == '_') slug.pop_back();
  return std::string(domain) + "." + slug;
}

}  // namespace

std::optional<std::string> StatePayload(service::PowerState state) {
  switch (state) {
    case service::PowerState::kOn: return "ON";
    case service::PowerState::kOff: return "OFF";
    case service::PowerState::kUnknown: break;
  }
  return std::nullopt;
}

std::optional<SwitchDirection> ParseSwitchPayload(std::string_view payload) {
  const std::string_view word = TrimAscii(payload, kBlanksAndLineEnds);
  if (EqualsIgnoringAsciiCase(word, "ON") || word == "1") return SwitchDirection::kOn;
  if (EqualsIgnoringAsciiCase(word, "OFF") || word == "0") return SwitchDirection::kOff;
  return std::nullopt;
}

bool IsPressPayload(std::string_view payload) {
  return EqualsIgnoringAsciiCase(TrimAscii(payload, kBlanksAndLineEnds), "PRESS");
}

std::string AttributesJson(const service::BoxStatus& box) {
  // Replacement characters rather than an exception for a byte that is not UTF-8.
  return json(box).dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string SwitchDiscoveryJson(const DiscoveryContext& context, std::string_view key,
                                std::string_view name) {
  const BoxTopics topics = TopicsOf(context.base, TopicLevelOf(key));
  json config = DeviceAndAvailability(context, key, name);
  config["unique_id"] = UniqueId(context, key, "switch");
  config["default_entity_id"] = DefaultEntityId("switch", UniqueId(context, key, "switch"));
  config["name"] = nullptr;  // the entity is the device itself: it shows the alias
  config["device_class"] = "outlet";
  config["state_topic"] = topics.state;
  config["command_topic"] = topics.set;
  config["payload_on"] = "ON";
  config["payload_off"] = "OFF";
  config["state_on"] = "ON";
  config["state_off"] = "OFF";
  config["optimistic"] = false;
  config["retain"] = false;
  return config.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string ButtonDiscoveryJson(const DiscoveryContext& context, std::string_view key,
                                std::string_view name) {
  const BoxTopics topics = TopicsOf(context.base, TopicLevelOf(key));
  json config = DeviceAndAvailability(context, key, name);
  config["unique_id"] = UniqueId(context, key, "reset");
  config["default_entity_id"] = DefaultEntityId("button", UniqueId(context, key, "reset"));
  config["name"] = "Reset";
  config["device_class"] = "restart";
  config["command_topic"] = topics.reset;
  config["payload_press"] = "PRESS";
  config["retain"] = false;
  return config.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace kelvo::mqtt
