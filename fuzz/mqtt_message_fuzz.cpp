// A message from the broker, as the MQTT face takes it: any topic and
// payload, retained or not, handed to the face's logic over two listed boxes,
// and any box id made into a topic level and read back from a command topic.
//
// Input: one flag byte (bit 0: retained), then the topic, a zero byte, and
// the payload; the topic doubles as a box id for the topic level's round trip.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "fuzz/fuzz_support.h"
#include "mqtt/box_payloads.h"
#include "mqtt/mqtt_bridge.h"
#include "mqtt/topic_names.h"

namespace {

using kelvo::fuzz::Require;
namespace mqtt = kelvo::mqtt;
namespace service = kelvo::service;

constexpr std::string_view kBase = "kelvousb/fuzz";

class CountingBoxes final : public service::BoxControl {
 public:
  int switches = 0;
  int resets = 0;
  std::vector<service::BoxStatus> boxes;
  std::vector<service::BoxStatus> List() override { return boxes; }
  service::Outcome Find(const service::BoxRef&) override { return {}; }
  service::Outcome Switch(const service::BoxRef&, kelvo::SwitchDirection) override {
    ++switches;
    return {service::Failure::kNone, {boxes[0]}, {}};
  }
  service::Outcome Reset(const service::BoxRef&, bool) override {
    ++resets;
    return {service::Failure::kResetting, {}, {}};
  }
  service::Outcome SwitchAll(kelvo::SwitchDirection) override { return {}; }
  service::Outcome SetAlias(const service::BoxRef&, std::u16string_view) override { return {}; }
  void AddListener(service::BoxListener*) override {}
  void RemoveListener(service::BoxListener*) override {}
};

class CheckingPublisher final : public mqtt::Publisher {
 public:
  bool Publish(const std::string& topic, const std::string&, bool retain) override {
    Require(mqtt::IsPublishableTopic(topic), "the face publishes only to topics without wildcards");
    const bool ours = topic.starts_with(std::string(kBase) + "/") || topic.starts_with("homeassistant/");
    Require(ours, "the face publishes under its base or the discovery prefix only");
    if (topic.ends_with("/error")) Require(!retain, "an error answer is not retained");
    return true;
  }
};

class NoLog final : public service::ActionLog {
 public:
  void Write(std::string_view line) override { Require(!line.empty(), "a log line says something"); }
};

// Time stands still: one message is far inside any interval the bridge counts.
class StillClock final : public kelvo::Clock {
 public:
  std::uint64_t NowMs() const override { return 0; }
  void Sleep(std::uint32_t) override {}
};

service::BoxStatus Listed(std::string id, std::u16string alias, int index) {
  service::BoxStatus box;
  box.index = index;
  box.id = std::move(id);
  box.alias = std::move(alias);
  box.valid = true;
  box.state = service::PowerState::kOff;
  return box;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool retained = (data[0] & 1) != 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t cut = rest.find('\0');
  const std::string topic(rest.substr(0, cut));
  const std::string payload(cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1));

  // The topic level of any id: one level, and found again in a command topic.
  const std::string level = mqtt::TopicLevelOf(topic);
  Require(level.find_first_of("/+#") == std::string::npos, "a level holds no separator or wildcard");
  const auto command = mqtt::ParseCommandTopic(kBase, std::string(kBase) + "/" + level + "/set");
  Require(level.empty() || (command && command->level == level), "a box's set topic names its level");
  const std::string discovery = mqtt::DiscoveryIdOf(topic);
  Require(discovery.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-") ==
              std::string::npos,
          "a discovery id uses Home Assistant's characters only");

  CountingBoxes boxes;
  boxes.boxes = {Listed("SIM-1", u"a", 0), Listed(topic, u"b", 1)};
  CheckingPublisher publisher;
  NoLog log;
  StillClock clock;
  mqtt::MqttBridge bridge(boxes, {std::string(kBase), "homeassistant", "1", "mqtt fuzz"}, log, publisher, clock);
  bridge.Connected();
  bridge.Message(topic, payload, retained);
  if (retained) Require(boxes.switches + boxes.resets == 0, "a retained message never acts");
  if (boxes.switches > 0) Require(mqtt::ParseSwitchPayload(payload).has_value(), "only ON, OFF, 1, 0 switch");
  if (boxes.resets > 0) Require(mqtt::IsPressPayload(payload), "only PRESS resets");
  Require(boxes.switches + boxes.resets <= 1, "one message, at most one action");
  return 0;
}
