#pragma once
// What the MQTT face sends and accepts as payloads: the state words, the
// commands, the attributes and Home Assistant's discovery configs (JSON
// through nlohmann-json). Pure text work.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "device/switching.h"
#include "service/box_status.h"

namespace kelvo::mqtt {

inline constexpr std::string_view kOnline = "online";
inline constexpr std::string_view kOffline = "offline";
inline constexpr std::string_view kModel = "KelvoUSB-C";

// "ON" or "OFF"; nullopt for a state that could not be read, which is left
// unpublished rather than guessed.
std::optional<std::string> StatePayload(service::PowerState state);

// A switch command: "ON", "OFF", "1", "0" in any letter case, blanks and line
// ends around it ignored; nullopt for anything else.
std::optional<SwitchDirection> ParseSwitchPayload(std::string_view payload);
// A reset command: "PRESS" in any letter case, blanks and line ends around it ignored.
bool IsPressPayload(std::string_view payload);

// The box as every face writes it in JSON (service/box_words.h).
std::string AttributesJson(const service::BoxStatus& box);

// What every discovery config of a box shares.
struct DiscoveryContext {
  std::string base;             // the base topic
  std::string softwareVersion;  // the device's sw_version; left out when empty
  // A bridge's notification topic ("1" while the bridge to this site's
  // broker stands, "0" when it is gone): a third availability, so that the
  // boxes of a site whose broker went away show as unavailable. None when empty.
  std::string bridgeStateTopic{};
};

// The key is the box's identity that its topics are made from (its id, or
// its alias where it has none); `name` is the device's name (the alias).
// The unique_id depends on the base and the key only, never on the name.
std::string SwitchDiscoveryJson(const DiscoveryContext& context, std::string_view key,
                                std::string_view name);
std::string ButtonDiscoveryJson(const DiscoveryContext& context, std::string_view key,
                                std::string_view name);

}  // namespace kelvo::mqtt
