/*
 * Builds every topic name of the MQTT face by plain string work. Box identities are escaped either
 * into one topic level with '%' or into Home Assistant ids with '_', both in AppendEscaped's form
 * of a marker plus two hex digits, and Join puts base, level and leaf together with '/'.
 * ParseCommandTopic runs the other way, splitting a received topic into its command kind and the
 * still-escaped level that TopicsOf was given. No function keeps state; each returns a new string
 * or value.
 */
#include "mqtt/topic_names.h"

#include "text/ascii.h"

namespace kelvo::mqtt {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Writes the marker, then the digit of the high and of the low nibble: '/' (0x2F) with '%' gives
// "%2F".
void AppendEscaped(std::string& out, char marker, unsigned char byte) {
  out += marker;
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 0x0F];
}

// '%' is escaped too, so an id that literally contains "%2F" becomes "%252F" and cannot meet the
// escaped form of '/'.
bool NeedsTopicEscape(unsigned char byte) {
  return byte < 0x20 || byte == 0x7F || byte == '+' || byte == '#' || byte == '/' || byte == '%';
}

// '_' does not pass, so it turns into "_5F" and the '_' marker stays unambiguous.
bool DiscoverySafe(unsigned char byte) {
  return IsAsciiLetterOrDigit(static_cast<char>(byte)) || byte == '-';
}

std::string Join(std::string_view base, std::string_view level, std::string_view leaf) {
  std::string topic;
  // The 2 is for the two slashes Join inserts.
  topic.reserve(base.size() + level.size() + leaf.size() + 2);
  topic.append(base).append("/").append(level).append("/").append(leaf);
  return topic;
}

}  // namespace

std::string TopicLevelOf(std::string_view id) {
  std::string level;
  level.reserve(id.size());
  for (const char c : id) {
    const auto byte = static_cast<unsigned char>(c);
    if (NeedsTopicEscape(byte)) {
      AppendEscaped(level, '%', byte);
    } else {
      level += c;
    }
  }
  return level;
}

std::string DiscoveryIdOf(std::string_view id) {
  std::string safe;
  safe.reserve(id.size());
  for (const char c : id) {
    const auto byte = static_cast<unsigned char>(c);
    if (DiscoverySafe(byte)) {
      safe += c;
    } else {
      AppendEscaped(safe, '_', byte);
    }
  }
  return safe;
}

bool IsPublishableTopic(std::string_view topic) {
  // Only the ends are checked for '/', so an inner empty level as in "a//b" still passes.
  if (topic.empty() || topic.front() == '/' || topic.back() == '/') return false;
  for (const char c : topic) {
    if (c == '+' || c == '#' || c == '\0') return false;
  }
  return true;
}

BoxTopics TopicsOf(std::string_view base, std::string_view level) {
  return BoxTopics{
      .state = Join(base, level, "state"),
      .availability = Join(base, level, "availability"),
      .set = Join(base, level, "set"),
      .reset = Join(base, level, "reset"),
      .attributes = Join(base, level, "attributes"),
      .error = Join(base, level, "error"),
  };
}

std::string ServiceStatusTopic(std::string_view base) { return std::string(base) + "/status"; }
// '+' matches exactly one level, which holds for every box because TopicLevelOf escapes '/'.
std::string SetSubscription(std::string_view base) { return Join(base, "+", "set"); }
std::string ResetSubscription(std::string_view base) { return Join(base, "+", "reset"); }

std::optional<CommandTopic> ParseCommandTopic(std::string_view base, std::string_view topic) {
  // The topic must begin with base, then '/', then at least one byte. With base "k/pc" and topic
  // "k/pc/x/set": size 10 > 5, the prefix matches, and topic[4] is '/', so rest is "x/set".
  if (topic.size() <= base.size() + 1 || topic.substr(0, base.size()) != base ||
      topic[base.size()] != '/') {
    return std::nullopt;
  }
  const std::string_view rest = topic.substr(base.size() + 1);
  const std::size_t slash = rest.find('/');
  // An empty level ("k/pc//set") is refused. Since the leaf is everything after the first slash
  // and must equal "set" or "reset" exactly, "k/pc/x/set/more" gives nullopt.
  if (slash == std::string_view::npos || slash == 0) return std::nullopt;
  const std::string_view leaf = rest.substr(slash + 1);
  CommandKind kind;
  if (leaf == "set") {
    kind = CommandKind::kSet;
  } else if (leaf == "reset") {
    kind = CommandKind::kReset;
  } else {
    return std::nullopt;
  }
  // The level is returned still escaped, as TopicsOf received it, so it can be compared with a
  // box's level without decoding.
  return CommandTopic{kind, std::string(rest.substr(0, slash))};
}

std::string HomeAssistantStatusTopic(std::string_view prefix) { return std::string(prefix) + "/status"; }

std::string DiscoveryTopic(std::string_view prefix, std::string_view component, std::string_view base,
                           std::string_view id) {
  std::string topic(prefix);
  // Base and id both pass through DiscoveryIdOf, so the slashes of a base like "kelvousb/pc"
  // become "kelvousb_2Fpc" and the node stays one level.
  topic.append("/").append(component).append("/").append(DiscoveryIdOf(base));
  topic.append("/").append(DiscoveryIdOf(id)).append("/config");
  return topic;
}

std::string DiscoverySubscription(std::string_view prefix, std::string_view component, std::string_view base) {
  std::string topic(prefix);
  // '+' stands for one object level, which DiscoveryIdOf keeps free of '/'.
  topic.append("/").append(component).append("/").append(DiscoveryIdOf(base)).append("/+/config");
  return topic;
}

}  // namespace kelvo::mqtt
