#pragma once
// The topics of the MQTT face: the service's status, each box's topics under
// the base, and Home Assistant's discovery topics. Pure text work.
#include <optional>
#include <string>
#include <string_view>

namespace kelvo::mqtt {

// A box identity as one topic level. Every byte that MQTT gives a meaning in a
// topic ('+', '#', '/'), NUL and the other control bytes (below 0x20, 0x7F),
// and '%' itself become '%' and two upper-case hex digits, so that two
// different ids never share a level: "/dev/hidraw3" -> "%2Fdev%2Fhidraw3".
// Everything else (letters, digits, blanks, UTF-8) stays as it is.
std::string TopicLevelOf(std::string_view id);

// The same identity for Home Assistant's ids and discovery topic levels,
// which allow only [A-Za-z0-9_-]: every other byte, and '_' itself, becomes
// '_' and two upper-case hex digits ("Büro" -> "B_C3_BCro").
std::string DiscoveryIdOf(std::string_view id);

// Whether `topic` can be published to: not empty, no wildcard ('+', '#'),
// no NUL, no empty level at either end. Checks the configured base topic.
bool IsPublishableTopic(std::string_view topic);

// Every topic of one box under `base`.
struct BoxTopics {
  std::string state;
  std::string availability;
  std::string set;
  std::string reset;
  std::string attributes;
  std::string error;
};
// `level` is the box's topic level (TopicLevelOf).
BoxTopics TopicsOf(std::string_view base, std::string_view level);

// "<base>/status": the service's own availability and its last will.
std::string ServiceStatusTopic(std::string_view base);
// The command subscriptions: "<base>/+/set" and "<base>/+/reset".
std::string SetSubscription(std::string_view base);
std::string ResetSubscription(std::string_view base);

enum class CommandKind { kSet, kReset };
struct CommandTopic {
  CommandKind kind;
  std::string level;  // the box's topic level
};
// The command a topic under `base` names, or nullopt for any other topic.
std::optional<CommandTopic> ParseCommandTopic(std::string_view base, std::string_view topic);

// "<prefix>/status", where Home Assistant announces itself.
std::string HomeAssistantStatusTopic(std::string_view prefix);
// "<prefix>/<component>/<node>/<object>/config", the node being the base
// topic and the object the box id, both as DiscoveryIdOf makes them.
std::string DiscoveryTopic(std::string_view prefix, std::string_view component,
                           std::string_view base, std::string_view id);

// "<prefix>/<component>/<node>/+/config": every such config of this service.
std::string DiscoverySubscription(std::string_view prefix, std::string_view component, std::string_view base);

}  // namespace kelvo::mqtt
