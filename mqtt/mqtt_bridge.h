#pragma once
// What the MQTT face does, apart from the network: it turns the boxes into
// retained topics and Home Assistant discovery, and remote commands into
// BoxControl calls. One thread calls it (the face's worker); it publishes
// through `Publisher` and never waits for the broker.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "mqtt/box_keys.h"
#include "mqtt/topic_names.h"
#include "service/action_log.h"
#include "service/box_control.h"

namespace kelvo::mqtt {

class Publisher {
 public:
  virtual ~Publisher() = default;
  // Queues one message with QoS 1. False when the client cannot take it now
  // (not connected); everything is published again on the next connect.
  virtual bool Publish(const std::string& topic, const std::string& payload, bool retain) = 0;
};

struct BridgeSettings {
  std::string base;             // the base topic, already resolved
  std::string discoveryPrefix;  // "homeassistant" by default
  std::string softwareVersion;
  std::string peer;             // how the log names the broker, "mqtt 127.0.0.1:1883"
  std::string bridgeStateTopic{};  // the bridge's notification topic in every box's availability; may be empty
};

// How long commands to unknown ids are counted before one line tells them.
inline constexpr std::uint64_t kUnknownSummaryMs = 60000;

class MqttBridge {
 public:
  // `clock` times the summaries of the log.
  MqttBridge(service::BoxControl& boxes, BridgeSettings settings, service::ActionLog& log,
             Publisher& publisher, Clock& clock);

  // Connected (again): the service's status, every box's discovery, state,
  // availability and attributes, including boxes that are gone.
  void Connected();
  // The client refused messages for a full queue and has room again:
  // publishes what differs from what the broker was last given.
  void CatchUp();
  // A box changed (on the worker thread, after the device thread handed it
  // over): the service's list, which shows every change before its event is
  // told, is published where it differs.
  void BoxChanged();
  // A message on a subscribed topic: a command, Home Assistant's status, a
  // discovery config of this service's (an empty one removes the box), or
  // another client's state or availability of a box (the face hears none of
  // its own), which is put back where it differs from what the service gave.
  void Message(const std::string& topic, std::string_view payload, bool retained);

  // Writes the summary of commands to unknown ids once its interval is
  // over; the worker calls it after every job and, while WaitsForTick,
  // every few milliseconds.
  void Tick();
  bool WaitsForTick() const { return unknownSince_.has_value(); }

  // The topics published so far with their payload (for tests and the log).
  const std::map<std::string, std::string>& Published() const { return published_; }

 private:
  void Command(const std::string& topic, const CommandTopic& command, std::string_view payload);
  void Refuse(const std::string& level, const std::string& what, const std::string& why);
  // The key of a box whose switch or button config `topic` is; nullopt for any other.
  std::optional<std::string> KeyOfDiscoveryTopic(const std::string& topic) const;
  void Forgotten(const std::string& key);
  void ForgetPublished(const std::string& key);
  // Publishes again what the service gave on `topic` where `payload`
  // differs; false when the service gave nothing there.
  bool PutBack(const std::string& topic, std::string_view payload);
  // The same for a command to an id no box has: the first of an interval
  // is logged, the rest counted into one line at its end.
  void RefuseUnknown(const std::string& level, const std::string& what);
  void Answered(const std::string& level, const std::string& what, const service::Outcome& outcome);
  // Publishes what the service's list shows where it differs from what the
  // broker was last given.
  void Reconcile();
  void PublishBox(const KeyedBox& keyed);
  void PublishDiscovery(const std::string& key, const std::string& name);
  void PublishChanged(const std::string& topic, const std::string& payload);
  void LogUnkeyed(const UnkeyedBox& unkeyed);
  const KeyedBox* KeyedByLevel(const std::string& level) const;

  service::BoxControl& boxes_;
  BridgeSettings settings_;
  service::ActionLog& log_;
  Publisher& publisher_;
  BoxKeys keys_;
  std::map<std::string, std::string> published_;   // retained topic -> payload given
  std::map<std::string, std::string> everKeyed_;   // key -> device name, for boxes gone since
  std::set<std::string> forgotten_;                // keys removed from the broker while gone
  std::map<std::string, std::uint64_t> putBackLogged_;  // topic -> when a put-back was last logged
  std::map<std::string, std::string> unkeyedLog_;  // what was last logged of a box without topics
  Clock& clock_;
  std::optional<std::uint64_t> unknownSince_;  // the start of the interval whose commands to unknown ids are counted
  std::size_t unknownCount_ = 0;               // those not logged in it
  std::string lastUnknown_;
};

}  // namespace kelvo::mqtt
