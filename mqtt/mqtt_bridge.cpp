/*
 * Keeps the MQTT broker in step with the service's box list, and turns messages from the broker
 * into BoxControl calls and log lines. Every retained publish goes through PublishChanged, which
 * records in published_ what the broker accepted. Connected and CatchUp compare that record with
 * the current list, and PutBack undoes other clients' writes against it. everKeyed_ keeps gone
 * boxes as offline entities until an empty discovery config removes them, and forgotten_ then
 * holds them back until they are connected again. Commands to ids no box has are refused at once,
 * but logged only once per interval, with Tick writing the count.
 */
#include "mqtt/mqtt_bridge.h"

#include <algorithm>
#include <set>

#include "mqtt/box_payloads.h"
#include "service/box_words.h"
#include "text/utf.h"

namespace kelvo::mqtt {
namespace {

using service::BoxRef;
using service::Failure;
using service::Outcome;

// Log lines quote at most this many bytes of a payload.
constexpr std::size_t kLoggedPayloadBytes = 40;

// A 50-byte payload is logged as its first 40 bytes followed by "...", all in double quotes; a
// 40-byte payload gets no ellipsis.
std::string Quoted(std::string_view payload) {
  std::string text = "\"";
  text.append(payload.substr(0, kLoggedPayloadBytes));
  if (payload.size() > kLoggedPayloadBytes) text += "...";
  return text + "\"";
}

// Used only in log lines, where a state with no payload reads "unknown".
std::string StateText(service::PowerState state) {
  return StatePayload(state).value_or("unknown");
}

// An alias is stored as UTF-16 and converted for the broker; a box without one is named by its
// key.
std::string DeviceName(const KeyedBox& keyed) {
  return keyed.box.alias.empty() ? keyed.key : Utf16ToUtf8(keyed.box.alias);
}

// How a failure's sentence names the box of a command's topic level.
std::string BoxNamed(const std::string& level) { return "box \"" + level + "\""; }

// Prefers the id (converted to UTF-16) to name the box to BoxControl, falling back to the alias
// when the box reports no id.
BoxRef RefOf(const service::BoxStatus& box) {
  if (!box.id.empty()) return BoxRef{BoxRef::Kind::kId, Utf8ToUtf16(box.id)};
  return BoxRef{BoxRef::Kind::kName, box.alias};
}

}  // namespace

MqttBridge::MqttBridge(service::BoxControl& boxes, BridgeSettings settings, service::ActionLog& log,
                       Publisher& publisher, Clock& clock)
    : boxes_(boxes), settings_(std::move(settings)), log_(log), publisher_(publisher), clock_(clock) {}

// Clearing the record makes every topic differ, so Reconcile publishes everything again on a
// broker that may have lost it.
void MqttBridge::Connected() {
  published_.clear();
  PublishChanged(ServiceStatusTopic(settings_.base), std::string(kOnline));
  Reconcile();
}

// Unlike Connected, keeps the record: publishes the client refused were never recorded, so only
// those go out again.
void MqttBridge::CatchUp() {
  PublishChanged(ServiceStatusTopic(settings_.base), std::string(kOnline));
  Reconcile();
}

void MqttBridge::BoxChanged() { Reconcile(); }

void MqttBridge::Message(const std::string& topic, std::string_view payload, bool retained) {
  // No broker delivers a topic with a wildcard; were one to, every answer
  // made from its levels (an error, a corrected availability) would be a
  // topic no one may publish to, and the broker would end the connection.
  if (!IsPublishableTopic(topic)) return;
  // Home Assistant coming online needs every discovery config and state again, as on a new
  // connection.
  if (topic == HomeAssistantStatusTopic(settings_.discoveryPrefix)) {
    if (payload == kOnline) Connected();
    return;
  }
  if (const std::optional<CommandTopic> command = ParseCommandTopic(settings_.base, topic)) {
    if (retained) {
      // A command left on the broker is old news: acting on it at every
      // start would switch boxes nobody touched.
      log_.Write(settings_.peer + ": ignored the retained command " + Quoted(payload) + " on " + topic +
                 " (retained commands are never acted on; publish commands without the retain flag)");
      return;
    }
    Command(topic, *command, payload);
    return;
  }
  // Any non-empty payload here is a config and is ignored; only an empty one means the entity was
  // removed.
  if (const std::optional<std::string> key = KeyOfDiscoveryTopic(topic)) {
    if (payload.empty()) Forgotten(*key);
    return;
  }
  // Someone else's word on a box's state or availability (the face hears
  // no message of its own): what the service gave goes back.
  if (PutBack(topic, payload)) return;
  // A box's availability that the broker kept from an earlier run: a box this
  // run does not know is not there.
  const std::string prefix = settings_.base + "/";
  // With base "kelvo", the topic "kelvo/abc/availability" has a 6-byte prefix and a 13-byte leaf,
  // leaving level "abc". The size check rules out an empty level.
  const std::string leaf = "/availability";
  if (retained && payload == kOnline && topic.size() > prefix.size() + leaf.size() &&
      topic.starts_with(prefix) && topic.ends_with(leaf)) {
    const std::string level = topic.substr(prefix.size(), topic.size() - prefix.size() - leaf.size());
    // The level must be a single topic level with no current box. The result is recorded only if
    // the client accepted it, so PutBack can defend it later.
    if (level.find('/') == std::string::npos && KeyedByLevel(level) == nullptr) {
      if (publisher_.Publish(topic, std::string(kOffline), true)) published_[topic] = kOffline;
    }
  }
}

// Checks every box ever keyed, both components, so removing the config of a box that is gone is
// still recognised.
std::optional<std::string> MqttBridge::KeyOfDiscoveryTopic(const std::string& topic) const {
  for (const auto& [key, name] : everKeyed_) {
    for (const char* component : {"switch", "button"}) {
      if (DiscoveryTopic(settings_.discoveryPrefix, component, settings_.base, key) == topic) return key;
    }
  }
  return std::nullopt;
}

// An empty config is how `kelvousbd --forget` (or anyone) removes an entity.
// A box that is gone stays removed until it comes back; one that is here is
// published again at once.
void MqttBridge::Forgotten(const std::string& key) {
  // Only a box that is keyed and connected counts as here; a keyed but disconnected one is
  // forgotten.
  const bool here = std::any_of(keys_.keyed.begin(), keys_.keyed.end(), [&](const KeyedBox& keyed) {
    return keyed.key == key && keyed.box.connected;
  });
  // Without this, PublishChanged would see the old payloads as already given and would not
  // republish the removed configs.
  ForgetPublished(key);
  if (here) {
    log_.Write(settings_.peer + ": the box " + key +
               " was removed from the broker while it is connected; published it again");
  } else {
    // Leaving everKeyed_ stops Reconcile from recreating the offline entity. forgotten_ makes it
    // skip the box until it is connected.
    everKeyed_.erase(key);
    forgotten_.insert(key);
    log_.Write(settings_.peer + ": forgot the box " + key +
               " (removed from the broker); it is published again once it is plugged in");
  }
  Reconcile();
}

// Drops what the broker was given for the box's topics, which its removal emptied.
void MqttBridge::ForgetPublished(const std::string& key) {
  // The same five topics that ForgetBox empties.
  const BoxTopics topics = TopicsOf(settings_.base, TopicLevelOf(key));
  for (const std::string& topic : {DiscoveryTopic(settings_.discoveryPrefix, "switch", settings_.base, key),
                                   DiscoveryTopic(settings_.discoveryPrefix, "button", settings_.base, key),
                                   topics.state, topics.availability, topics.attributes}) {
    published_.erase(topic);
  }
}

bool MqttBridge::PutBack(const std::string& topic, std::string_view payload) {
  // Attributes and discovery configs are not defended here.
  if (!topic.ends_with("/state") && !topic.ends_with("/availability")) return false;
  const auto given = published_.find(topic);
  if (given == published_.end()) return false;
  // Nothing to do when the other client wrote what the service gave; the topic still counts as
  // handled.
  if (given->second == payload) return true;
  publisher_.Publish(topic, given->second, true);
  // One line per topic and minute, however often someone insists.
  const std::uint64_t now = clock_.NowMs();
  const auto logged = putBackLogged_.find(topic);
  // Logged at t=0, a put-back at 30 s is published but not logged; one at 60 s is logged again.
  if (logged == putBackLogged_.end() || now - logged->second >= kUnknownSummaryMs) {
    putBackLogged_[topic] = now;
    log_.Write(settings_.peer + ": " + topic + " carried " + Quoted(payload) + " from another client; put back " +
               Quoted(given->second));
  }
  return true;
}

void MqttBridge::Command(const std::string& topic, const CommandTopic& command, std::string_view payload) {
  const bool isSet = command.kind == CommandKind::kSet;
  const std::string what = std::string(isSet ? "set " : "reset ") + Quoted(payload) + " on " + topic;
  // Matches the command's topic level against the current keys, not the raw keys.
  const KeyedBox* keyed = KeyedByLevel(command.level);
  if (keyed == nullptr) {
    // A level that once had a box gets the service's "gone" sentence rather than the unknown-id
    // one.
    const bool gone = std::any_of(everKeyed_.begin(), everKeyed_.end(), [&](const auto& entry) {
      return TopicLevelOf(entry.first) == command.level;
    });
    if (gone) {
      Refuse(command.level, what, service::FailureSentence(Outcome{Failure::kGone, {}, {}}, BoxNamed(command.level)));
    } else {
      RefuseUnknown(command.level, what);
    }
    return;
  }
  const BoxRef ref = RefOf(keyed->box);
  if (isSet) {
    const std::optional<SwitchDirection> direction = ParseSwitchPayload(payload);
    if (!direction) {
      Refuse(command.level, what, "unknown command " + Quoted(payload) + ": send ON, OFF, 1 or 0");
      return;
    }
    Answered(command.level, what, boxes_.Switch(ref, *direction));
  } else {
    if (!IsPressPayload(payload)) {
      Refuse(command.level, what, "unknown command " + Quoted(payload) + ": send PRESS");
      return;
    }
    // Both branches go through Answered, which refreshes the topics before logging.
    Answered(command.level, what, boxes_.Reset(ref, false));
  }
}

void MqttBridge::Refuse(const std::string& level, const std::string& what, const std::string& why) {
  // Error messages are not retained, so a later subscriber does not see old refusals.
  publisher_.Publish(TopicsOf(settings_.base, level).error, why, false);
  log_.Write(settings_.peer + ": " + what + ": refused: " + why);
}

void MqttBridge::RefuseUnknown(const std::string& level, const std::string& what) {
  const std::string why = "no box of this service has the id " + level;
  // Inside an interval each refusal still gets its error message, but only the count and the last
  // one are kept for Tick's line.
  if (unknownSince_) {
    publisher_.Publish(TopicsOf(settings_.base, level).error, why, false);
    ++unknownCount_;
    lastUnknown_ = what;
    return;
  }
  Refuse(level, what, why);
  // The first refusal is logged in full and opens the interval, which makes WaitsForTick true.
  unknownSince_ = clock_.NowMs();
}

void MqttBridge::Tick() {
  // With the interval opened at 1000 ms, a tick at 61000 ms reaches 60000 and ends it. A quiet
  // interval simply closes, so WaitsForTick turns false.
  if (!unknownSince_ || clock_.NowMs() - *unknownSince_ < kUnknownSummaryMs) return;
  if (unknownCount_ == 0) {
    unknownSince_.reset();
    return;
  }
  log_.Write(settings_.peer + ": refused " + std::to_string(unknownCount_) + " more commands to ids no box of " +
             "this service has in the last " + std::to_string(kUnknownSummaryMs / 1000) + " s (the last: " +
             lastUnknown_ + ")");
  // Opens a new interval, so refusals keep being counted; if none come, the next due tick closes
  // it.
  unknownSince_ = clock_.NowMs();
  unknownCount_ = 0;
}

void MqttBridge::Answered(const std::string& level, const std::string& what, const Outcome& outcome) {
  Reconcile();  // the list shows the action's result once it is answered
  if (outcome.failure != Failure::kNone) {
    Refuse(level, what, service::FailureSentence(outcome, BoxNamed(level)));
    return;
  }
  // An empty box list reads "done"; otherwise the first box's state, prefixed by "resetting, "
  // while it resets.
  const std::string result = outcome.boxes.empty() ? std::string("done")
                             : outcome.boxes.front().resetting
                                 ? "resetting, " + StateText(outcome.boxes.front().state)
                                 : StateText(outcome.boxes.front().state);
  log_.Write(settings_.peer + ": " + what + ": " + result);
}

void MqttBridge::Reconcile() {
  // Replaces keys_, which pointers from KeyedByLevel point into.
  keys_ = KeysOf(boxes_.List());
  std::set<std::string> current;
  for (const KeyedBox& keyed : keys_.keyed) {
    // A forgotten box stays unpublished while disconnected; once it is connected, it is taken
    // back.
    if (forgotten_.contains(keyed.key)) {
      if (!keyed.box.connected) continue;
      forgotten_.erase(keyed.key);  // plugged in again
    }
    current.insert(keyed.key);
    PublishBox(keyed);
    // Refreshes the stored name, so a gone box keeps its last alias.
    everKeyed_[keyed.key] = DeviceName(keyed);
  }
  // A box that went away keeps its entity, marked unavailable.
  for (const auto& [key, name] : everKeyed_) {
    if (current.contains(key)) continue;
    // Usually a no-op, but it restores the configs after Connected has cleared the record.
    PublishDiscovery(key, name);
    PublishChanged(TopicsOf(settings_.base, TopicLevelOf(key)).availability, std::string(kOffline));
  }
  // Runs at each reconcile; LogUnkeyed writes only lines that changed.
  for (const UnkeyedBox& unkeyed : keys_.unkeyed) LogUnkeyed(unkeyed);
}

void MqttBridge::PublishBox(const KeyedBox& keyed) {
  const BoxTopics topics = TopicsOf(settings_.base, TopicLevelOf(keyed.key));
  PublishDiscovery(keyed.key, DeviceName(keyed));
  PublishChanged(topics.availability, std::string(keyed.box.connected ? kOnline : kOffline));
  // A state with no payload leaves the topic at its last value.
  if (const std::optional<std::string> state = StatePayload(keyed.box.state)) {
    PublishChanged(topics.state, *state);
  }
  PublishChanged(topics.attributes, AttributesJson(keyed.box));
}

void MqttBridge::PublishDiscovery(const std::string& key, const std::string& name) {
  const DiscoveryContext context{settings_.base, settings_.softwareVersion, settings_.bridgeStateTopic};
  const std::string& prefix = settings_.discoveryPrefix;
  PublishChanged(DiscoveryTopic(prefix, "switch", settings_.base, key), SwitchDiscoveryJson(context, key, name));
  PublishChanged(DiscoveryTopic(prefix, "button", settings_.base, key), ButtonDiscoveryJson(context, key, name));
}

void MqttBridge::PublishChanged(const std::string& topic, const std::string& payload) {
  const auto known = published_.find(topic);
  if (known != published_.end() && known->second == payload) return;
  // Only accepted publishes are recorded, so a refused one still differs at the next CatchUp or
  // Connected.
  if (publisher_.Publish(topic, payload, true)) published_[topic] = payload;
}

void MqttBridge::LogUnkeyed(const UnkeyedBox& unkeyed) {
  const std::string gone = unkeyed.box.connected ? "" : " (gone)";
  // Index 3 gives slot "3", or "3 (gone)" when disconnected, so each condition remembers its own
  // last line.
  const std::string slot = std::to_string(unkeyed.box.index) + gone;
  const std::string line = settings_.peer + ": " + service::JournalName(unkeyed.box) + gone + " has no topics (" +
                           unkeyed.why + "); its state is " + StateText(unkeyed.box.state);
  std::string& last = unkeyedLog_[slot];
  if (last == line) return;
  last = line;
  log_.Write(line);
}

// The pointer is valid only until the next Reconcile replaces keys_.
const KeyedBox* MqttBridge::KeyedByLevel(const std::string& level) const {
  for (const KeyedBox& keyed : keys_.keyed) {
    if (TopicLevelOf(keyed.key) == level) return &keyed;
  }
  return nullptr;
}

}  // namespace kelvo::mqtt
