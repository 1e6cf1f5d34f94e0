// The MQTT face's logic over a fake BoxControl and a recording publisher:
// which topics carry what, when, and what a command does.
#include "mqtt/mqtt_bridge.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "mqtt/box_keys.h"
#include "testing/fake_box_control.h"
#include "testing/memory_log.h"
#include "testing/virtual_clock.h"

namespace kelvo::mqtt {
namespace {

using kelvo::testing::Box;
using kelvo::testing::FakeBoxControl;
using kelvo::testing::MemoryLog;

using nlohmann::json;
using service::BoxEventKind;
using service::PowerState;

// One publish as the broker would have received it, with the retain flag kept so that tests can
// tell retained state from live answers.
struct Message {
  std::string topic;
  std::string payload;
  bool retain;
};

// Stands in for the broker connection and keeps every accepted publish in order; tests read it
// back by topic through On and Payloads.
class RecordingPublisher final : public Publisher {
 public:
  // While false, Publish returns false and records nothing, so a test can stand for a broker that
  // is away and then check that nothing was queued.
  bool connected = true;
  std::vector<Message> messages;
  bool Publish(const std::string& topic, const std::string& payload, bool retain) override {
    if (!connected) return false;
    messages.push_back({topic, payload, retain});
    return true;
  }
  // Exact topic match only, in publish order; an empty result means that the topic was not
  // published since the last clear of `messages`.
  std::vector<Message> On(const std::string& topic) const {
    std::vector<Message> found;
    for (const Message& message : messages) {
      if (message.topic == topic) found.push_back(message);
    }
    return found;
  }
  // Payloads in publish order, so a test can compare a whole sequence, such as {"OFF", "ON"} for a
  // box switched on once.
  std::vector<std::string> Payloads(const std::string& topic) const {
    std::vector<std::string> payloads;
    for (const Message& message : On(topic)) payloads.push_back(message.payload);
    return payloads;
  }
};

// Prefix of every box topic and of the service's status topic, "kelvousb/pc/status".
constexpr char kBase[] = "kelvousb/pc";
// Discovery topics that the tests expect for SIM-1, with the base's slash written as "_2F" in the
// level between component and id.
const std::string kSwitchConfig1 = "homeassistant/switch/kelvousb_2Fpc/SIM-1/config";
const std::string kButtonConfig1 = "homeassistant/button/kelvousb_2Fpc/SIM-1/config";

// Members are built in declaration order, and the bridge is declared last because it takes
// references to the fake boxes, log, publisher and clock above it.
struct BridgeFixture {
  FakeBoxControl boxes;
  MemoryLog log;
  RecordingPublisher publisher;
  VirtualClock clock;
  MqttBridge bridge{boxes, BridgeSettings{kBase, "homeassistant", "2.4.0.0", "mqtt 127.0.0.1:1883"}, log,
                    publisher, clock};

  // The list is set before Connected, so every test starts with the first retained publish of all
  // boxes already recorded; tests that look only at later publishes clear `messages` first.
  explicit BridgeFixture(std::vector<service::BoxStatus> listed) {
    boxes.Set(std::move(listed));
    bridge.Connected();
  }
  // For example, Topic("SIM-1", "state") gives "kelvousb/pc/SIM-1/state".
  static std::string Topic(const std::string& level, const std::string& leaf) {
    return std::string(kBase) + "/" + level + "/" + leaf;
  }
  // Hands over an event of a change the test made to the list, as the device
  // thread does once the list shows it; the event's kind is only the reader's.
  void Event(BoxEventKind /*kind*/, std::size_t /*slot*/) { bridge.BoxChanged(); }
};

// A connect publishes the service status, then each box's state, availability, attributes and both
// discovery configs, all retained, and calls nothing on the boxes.
TEST(MqttBridge, ConnectingPublishesTheServiceAndEveryBoxRetained) {
  BridgeFixture f({Box("SIM-1", u"Büro-KL3", PowerState::kOn, 0), Box("SIM-2", u"Lager", PowerState::kOff, 1),
                   Box("SIM-3", u"", PowerState::kUnknown, 2)});
  EXPECT_EQ(f.publisher.Payloads("kelvousb/pc/status"), std::vector<std::string>{"online"});
  EXPECT_EQ(f.publisher.Payloads(f.Topic("SIM-1", "state")), std::vector<std::string>{"ON"});
  EXPECT_EQ(f.publisher.Payloads(f.Topic("SIM-2", "state")), std::vector<std::string>{"OFF"});
  // SIM-3 is kUnknown, so it gets availability and attributes but no state topic.
  EXPECT_TRUE(f.publisher.On(f.Topic("SIM-3", "state")).empty()) << "an unread state is not guessed";
  for (const std::string level : {"SIM-1", "SIM-2", "SIM-3"}) {
    EXPECT_EQ(f.publisher.Payloads(f.Topic(level, "availability")), std::vector<std::string>{"online"});
    ASSERT_EQ(f.publisher.On(f.Topic(level, "attributes")).size(), 1u) << level;
  }
  // The alias is UTF-16 in the status and must come out as the same text in the config's JSON.
  const json config = json::parse(f.publisher.Payloads(kSwitchConfig1).at(0));
  EXPECT_EQ(config["device"]["name"], "Büro-KL3");
  EXPECT_EQ(json::parse(f.publisher.Payloads("homeassistant/switch/kelvousb_2Fpc/SIM-3/config").at(0))
                ["device"]["name"],
            "SIM-3")
      << "a box without an alias is named by its id";
  ASSERT_EQ(f.publisher.On(kButtonConfig1).size(), 1u);
  // Every message from the connect is retained, so a client that subscribes later still receives
  // it.
  for (const Message& message : f.publisher.messages) EXPECT_TRUE(message.retain) << message.topic;
  EXPECT_TRUE(f.boxes.Calls().empty()) << "connecting switches nothing";
}

// Only a changed reading is published; a reconnect republishes the current state even when the
// change was lost while the broker was away.
TEST(MqttBridge, StateIsPublishedWhenItChangesOnlyAndAgainOnEveryConnect) {
  BridgeFixture f({Box("SIM-1", u"a", PowerState::kOff)});
  // The fake's listed box changes first, and Event then tells the bridge, which compares the list
  // with what it last published.
  f.boxes.Change(0, [](service::BoxStatus& box) { box.state = PowerState::kOn; });
  f.Event(BoxEventKind::kStateChanged, 0);
  // The same reading twice still gives one "ON", since nothing differs from the last publish.
  f.Event(BoxEventKind::kStateChanged, 0);  // the same reading twice
  // Resetting changes the attributes only; the state stays ON.
  f.boxes.Change(0, [](service::BoxStatus& box) { box.resetting = true; });
  f.Event(BoxEventKind::kResetChanged, 0);
  EXPECT_EQ(f.publisher.Payloads(f.Topic("SIM-1", "state")), (std::vector<std::string>{"OFF", "ON"}));
  EXPECT_EQ(f.publisher.On(kSwitchConfig1).size(), 1u) << "nothing changed in the discovery";
  const auto attributes = f.publisher.Payloads(f.Topic("SIM-1", "attributes"));
  // Initial OFF, ON, then resetting: the duplicate event added no attributes payload.
  ASSERT_EQ(attributes.size(), 3u) << "off, on, resetting";
  EXPECT_EQ(json::parse(attributes.back())["resetting"], true);

  f.publisher.messages.clear();
  // Publish now fails, so the OFF reading below cannot reach the broker.
  f.publisher.connected = false;
  f.boxes.Change(0, [](service::BoxStatus& box) { box.state = PowerState::kOff; });
  f.Event(BoxEventKind::kStateChanged, 0);  // while the broker is away
  EXPECT_TRUE(f.publisher.messages.empty());
  f.publisher.connected = true;
  // The reconnect republishes everything once, the missed OFF among it, together with the status
  // and a single config.
  f.bridge.Connected();
  EXPECT_EQ(f.publisher.Payloads(f.Topic("SIM-1", "state")), std::vector<std::string>{"OFF"});
  EXPECT_EQ(f.publisher.Payloads("kelvousb/pc/status"), std::vector<std::string>{"online"});
  EXPECT_EQ(f.publisher.On(kSwitchConfig1).size(), 1u);
}

// The bridge publishes the state that the list shows after a switch, not the state that was asked
// for.
TEST(MqttBridge, SetSwitchesByIdAndPublishesWhatThePinsReadNotTheRequest) {
  BridgeFixture f({Box("SIM-1", u"a", PowerState::kOff), Box("SIM-2", u"b", PowerState::kOff, 1)});
  // After Stick the switch call is still recorded (see the calls below), but SIM-2's listed state
  // stays OFF.
  f.boxes.Stick("SIM-2");
  f.publisher.messages.clear();
  // Lowercase "on" and "1" are both taken as ON.
  f.bridge.Message(f.Topic("SIM-1", "set"), "on", false);
  f.bridge.Message(f.Topic("SIM-2", "set"), "1", false);
  // A box with an id is switched by id, and the calls come in the order of the messages.
  EXPECT_EQ(f.boxes.Calls(), (std::vector<std::string>{"Switch id SIM-1 on", "Switch id SIM-2 on"}));
  EXPECT_EQ(f.publisher.Payloads(f.Topic("SIM-1", "state")), std::vector<std::string>{"ON"});
  EXPECT_TRUE(f.publisher.On(f.Topic("SIM-2", "state")).empty())
      << "the stuck box still reads OFF, which the broker already has";
  // The device thread's own event of the same change publishes nothing new.
  f.Event(BoxEventKind::kStateChanged, 0);
  // The event after the command finds the state already published, so there is still one "ON".
  EXPECT_EQ(f.publisher.Payloads(f.Topic("SIM-1", "state")).size(), 1u);
  // The log line holds the label, the verb, the quoted payload, the topic and the state read after
  // the switch.
  EXPECT_EQ(f.log.CountContaining("mqtt 127.0.0.1:1883: set \"on\" on kelvousb/pc/SIM-1/set: ON"), 1);
  EXPECT_EQ(f.log.CountContaining("set \"1\" on kelvousb/pc/SIM-2/set: OFF"), 1);
  // One line per command: the publishes that follow are not logged.
  EXPECT_EQ(f.log.Lines().size(), 2u) << "one line per remote command";
}

// The broker hands a retained command to every new subscriber, so acting on one would switch the
// box again on each connect; both are refused and logged.
TEST(MqttBridge, RetainedCommandsAreNeverActedOn) {
  BridgeFixture f({Box("SIM-1", u"a", PowerState::kOff)});
  f.bridge.Message(f.Topic("SIM-1", "set"), "ON", true);
  f.bridge.Message(f.Topic("SIM-1", "reset"), "PRESS", true);
  EXPECT_TRUE(f.boxes.Calls().empty());
  EXPECT_EQ(f.log.CountContaining("ignored the retained command"), 2);
  // Still only the "OFF" from the constructor: a refused retained command publishes nothing.
  EXPECT_EQ(f.publisher.Payloads(f.Topic("SIM-1", "state")), std::vector<std::string>{"OFF"});
}

// Each bad command gets exactly one message on its own error topic, is not retained, is logged as
// refused and calls nothing.
TEST(MqttBridge, BadCommandsAreAnsweredOnTheErrorTopicAndChangeNothing) {
  BridgeFixture f({Box("SIM-1", u"a", PowerState::kOff)});
  const struct {
    std::string topic;
    std::string payload;
    std::string says;
  } cases[] = {
      {"kelvousb/pc/SIM-1/set", "TOGGLE", "send ON, OFF, 1 or 0"},
      {"kelvousb/pc/SIM-1/set", "", "send ON, OFF, 1 or 0"},
      {"kelvousb/pc/SIM-1/reset", "ON", "send PRESS"},
      {"kelvousb/pc/SIM-9/set", "ON", "no box of this service has the id SIM-9"},
  };
  // The publisher is cleared before each case, so the count of 1 belongs to that case alone.
  for (const auto& c : cases) {
    f.publisher.messages.clear();
    f.bridge.Message(c.topic, c.payload, false);
    // The last level is replaced by "error", e.g. kelvousb/pc/SIM-1/set becomes
    // kelvousb/pc/SIM-1/error.
    const std::string errorTopic = c.topic.substr(0, c.topic.rfind('/')) + "/error";
    ASSERT_EQ(f.publisher.messages.size(), 1u) << c.topic << " " << c.payload;
    EXPECT_EQ(f.publisher.messages[0].topic, errorTopic);
    // Errors are live answers; a retained one would be handed to later subscribers as if it were
    // new.
    EXPECT_FALSE(f.publisher.messages[0].retain);
    EXPECT_NE(f.publisher.messages[0].payload.find(c.says), std::string::npos) << f.publisher.messages[0].payload;
  }
  EXPECT_TRUE(f.boxes.Calls().empty());
  EXPECT_EQ(f.log.CountContaining(": refused: "), static_cast<int>(std::size(cases)));
}

// Every command to an unknown id is answered, but the log shows only the first in full and then
// one summary per interval with a count and the last command.
TEST(MqttBridge, CommandsToUnknownIdsAreLoggedOncePerMinuteWithTheirCount) {
  BridgeFixture f({Box("SIM-1", u"a", PowerState::kOff)});
  // Sends `count` set commands to `id`, then one Tick, the way the service loop would run.
  const auto unknown = [&](int count, const std::string& id) {
    for (int i = 0; i < count; ++i) f.bridge.Message(f.Topic(id, "set"), "ON", false);
    f.bridge.Tick();
  };
  const auto summaries = [&] { return f.log.CountContaining("more commands to ids no box of this service has"); };
  f.publisher.messages.clear();
  unknown(1000, "SIM-9");
  // Answers are never rate-limited: 1000 commands give 1000 error messages.
  EXPECT_EQ(f.publisher.On(f.Topic("SIM-9", "error")).size(), 1000u);  // every one answered
  EXPECT_EQ(f.log.CountContaining("no box of this service has the id SIM-9"), 1);
  // A summary is pending, so the bridge asks for Ticks.
  EXPECT_TRUE(f.bridge.WaitsForTick());
  // One millisecond short of the interval: the 500 commands to SIM-8 and the Tick inside `unknown`
  // log no summary yet.
  f.clock.Advance(kUnknownSummaryMs - 1);
  unknown(500, "SIM-8");
  EXPECT_EQ(summaries(), 0);
  // Now the interval has passed, so Tick logs the summary: 999 after the first, plus 500, makes
  // 1499, and it quotes the last command.
  f.clock.Advance(1);
  f.bridge.Tick();
  ASSERT_EQ(summaries(), 1);
  EXPECT_EQ(f.log.CountContaining("refused 1499 more commands to ids no box of this service has in the last 60 s "
                                  "(the last: set \"ON\" on kelvousb/pc/SIM-8/set)"),
            1)
      << f.log.Lines().back();
  // The next interval counts on; one without any closes, and the next
  // command is logged in full again.
  unknown(3, "SIM-7");
  // The next interval counts on from zero: 3 commands give "refused 3 more".
  f.clock.Advance(kUnknownSummaryMs);
  f.bridge.Tick();
  EXPECT_EQ(f.log.CountContaining("refused 3 more commands"), 1);
  // An interval with no such commands closes the summary and ends the need for Ticks.
  f.clock.Advance(kUnknownSummaryMs);
  f.bridge.Tick();
  EXPECT_FALSE(f.bridge.WaitsForTick());
  // With no summary open, SIM-6 is logged in full again; the summaries stay at two, 1499 and 3.
  unknown(1, "SIM-6");
  EXPECT_EQ(f.log.CountContaining("no box of this service has the id SIM-6"), 1);
  EXPECT_EQ(summaries(), 2);
  EXPECT_TRUE(f.boxes.Calls().empty());
}

// A failure returned by the service (FailNext makes the next call fail) is answered on the error
// topic; the call is still recorded and no state is published.
TEST(MqttBridge, RefusalsOfTheServiceGoToTheErrorTopic) {
  BridgeFixture f({Box("SIM-1", u"a", PowerState::kOff)});
  f.publisher.messages.clear();
  f.boxes.FailNext(service::Failure::kResetting);
  f.bridge.Message(f.Topic("SIM-1", "set"), "ON", false);
  EXPECT_EQ(f.boxes.Calls(), std::vector<std::string>{"Switch id SIM-1 on"});
  const auto errors = f.publisher.Payloads(f.Topic("SIM-1", "error"));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("reset"), std::string::npos);
  EXPECT_TRUE(f.publisher.On(f.Topic("SIM-1", "state")).empty());
}

// PRESS calls Reset and publishes at once the state and attributes that the list then shows, OFF
// and resetting, without waiting for the reset to end.
TEST(MqttBridge, PressStartsTheServicesResetWithoutWaiting) {
  BridgeFixture f({Box("SIM-1", u"a", PowerState::kOn)});
  f.publisher.messages.clear();
  f.bridge.Message(f.Topic("SIM-1", "reset"), "PRESS", false);
  EXPECT_EQ(f.boxes.Calls(), std::vector<std::string>{"Reset id SIM-1"});
  EXPECT_EQ(f.publisher.Payloads(f.Topic("SIM-1", "state")), std::vector<std::string>{"OFF"});
  EXPECT_EQ(json::parse(f.publisher.Payloads(f.Topic("SIM-1", "attributes")).at(0))["resetting"], true);
  EXPECT_EQ(f.log.CountContaining("reset \"PRESS\" on kelvousb/pc/SIM-1/reset: resetting, OFF"), 1);
}

// A new alias republishes both discovery configs with the new name while unique_id and state_topic
// stay the same, so the entities are kept.
TEST(MqttBridge, AnAliasChangeRenamesTheDeviceAndKeepsItsEntities) {
  BridgeFixture f({Box("SIM-1", u"Büro", PowerState::kOff)});
  const json before = json::parse(f.publisher.Payloads(kSwitchConfig1).at(0));
  f.boxes.Change(0, [](service::BoxStatus& box) { box.alias = u"Lager"; });
  f.Event(BoxEventKind::kAliasChanged, 0);
  const auto configs = f.publisher.Payloads(kSwitchConfig1);
  ASSERT_EQ(configs.size(), 2u);
  const json after = json::parse(configs[1]);
  EXPECT_EQ(after["device"]["name"], "Lager");
  EXPECT_EQ(after["unique_id"], before["unique_id"]);
  EXPECT_EQ(after["state_topic"], before["state_topic"]);
  // at(1) is the second button config; the first came from the constructor.
  EXPECT_EQ(json::parse(f.publisher.Payloads(kButtonConfig1).at(1))["device"]["name"], "Lager");
}

// A removed and then dropped box is published offline once and nothing empty is published, so its
// retained topics stay on the broker.
TEST(MqttBridge, AGoneBoxKeepsItsEntityMarkedUnavailable) {
  BridgeFixture f({Box("SIM-1", u"a", PowerState::kOn)});
  f.boxes.Change(0, [](service::BoxStatus& box) { box.connected = false; });
  f.Event(BoxEventKind::kRemoved, 0);
  f.Event(BoxEventKind::kDropped, 0);
  f.boxes.Set({});
  EXPECT_EQ(f.publisher.Payloads(f.Topic("SIM-1", "availability")), (std::vector<std::string>{"online", "offline"}));
  // An empty retained payload would delete the retained topic on the broker, which this loop
  // forbids.
  for (const Message& message : f.publisher.messages) EXPECT_FALSE(message.payload.empty()) << message.topic;

  // Reconnected: the entity is still there, still unavailable, and a command to it is answered.
  f.publisher.messages.clear();
  // After a reconnect the dropped box is announced again, still offline, with its config.
  f.bridge.Connected();
  EXPECT_EQ(f.publisher.Payloads(f.Topic("SIM-1", "availability")), std::vector<std::string>{"offline"});
  EXPECT_EQ(f.publisher.On(kSwitchConfig1).size(), 1u);
  f.bridge.Message(f.Topic("SIM-1", "set"), "ON", false);
  // A command to it is refused with a reason and reaches no box.
  EXPECT_NE(f.publisher.Payloads(f.Topic("SIM-1", "error")).at(0).find("no longer connected"), std::string::npos);
  EXPECT_TRUE(f.boxes.Calls().empty());
}

// Emptying a gone box's configs and topics from outside removes it for good: it is logged once,
// skipped on later connects and announcements, and published again only when it is plugged in
// again.
TEST(MqttBridge, AGoneBoxRemovedFromTheBrokerStaysRemovedUntilItIsPluggedInAgain) {
  BridgeFixture f({Box("SIM-1", u"a", PowerState::kOn), Box("SIM-2", u"b", PowerState::kOff, 1)});
  const std::string switchConfig2 = "homeassistant/switch/kelvousb_2Fpc/SIM-2/config";
  const std::string buttonConfig2 = "homeassistant/button/kelvousb_2Fpc/SIM-2/config";
  f.boxes.Change(1, [](service::BoxStatus& box) { box.connected = false; });
  f.Event(BoxEventKind::kRemoved, 1);
  // The list keeps only box 0, so SIM-2 is no longer listed at all.
  f.boxes.Set({f.boxes.Box(0)});
  f.Event(BoxEventKind::kDropped, 0);
  // `kelvousbd --forget SIM-2`: empty configs, then empty topics.
  f.publisher.messages.clear();
  for (const std::string& topic : {switchConfig2, buttonConfig2, f.Topic("SIM-2", "state"),
                                   f.Topic("SIM-2", "availability"), f.Topic("SIM-2", "attributes")}) {
    f.bridge.Message(topic, "", false);
  }
  // The bridge publishes nothing back for a box that is not connected.
  EXPECT_TRUE(f.publisher.messages.empty()) << f.publisher.messages.front().topic;
  EXPECT_EQ(f.log.CountContaining("forgot the box SIM-2"), 1);
  // Neither Home Assistant's announcement nor a new connection brings it back.
  f.bridge.Connected();
  f.bridge.Message("homeassistant/status", "online", false);
  // Neither Connected nor "homeassistant/status online" publishes any SIM-2 topic.
  for (const Message& message : f.publisher.messages) {
    EXPECT_EQ(message.topic.find("SIM-2"), std::string::npos) << message.topic;
  }
  EXPECT_FALSE(f.publisher.On(kSwitchConfig1).empty());
  // A command to the forgotten id is now answered as for an unknown id.
  f.bridge.Message(f.Topic("SIM-2", "set"), "ON", false);
  EXPECT_NE(f.publisher.Payloads(f.Topic("SIM-2", "error")).at(0).find("no box of this service has the id SIM-2"),
            std::string::npos);
  // Plugged in again: published again.
  f.publisher.messages.clear();
  // An arrival brings SIM-2 back with a config and availability online.
  f.boxes.Set({f.boxes.Box(0), Box("SIM-2", u"b", PowerState::kOff, 1)});
  f.Event(BoxEventKind::kArrived, 1);
  EXPECT_EQ(f.publisher.On(switchConfig2).size(), 1u);
  EXPECT_EQ(f.publisher.Payloads(f.Topic("SIM-2", "availability")), std::vector<std::string>{"online"});
  EXPECT_TRUE(f.boxes.Calls().empty());
}

// When a connected box's configs or state are emptied from outside, the bridge publishes them
// again at once and logs one line per entity, switch and button.
TEST(MqttBridge, AConnectedBoxRemovedFromTheBrokerIsPublishedAgainAtOnce) {
  BridgeFixture f({Box("SIM-1", u"a", PowerState::kOn)});
  f.publisher.messages.clear();
  for (const std::string& topic : {kSwitchConfig1, kButtonConfig1, f.Topic("SIM-1", "state")}) {
    f.bridge.Message(topic, "", false);
  }
  EXPECT_GE(f.publisher.On(kSwitchConfig1).size(), 1u);
  EXPECT_GE(f.publisher.On(kButtonConfig1).size(), 1u);
  // The emptied state topic gets the box's current "ON" back.
  EXPECT_EQ(f.publisher.Payloads(f.Topic("SIM-1", "state")).back(), "ON");
  EXPECT_EQ(f.log.CountContaining("published it again"), 2);  // one for each entity
  // A config that is not empty (the broker's retained copy of ours) changes nothing.
  f.publisher.messages.clear();
  // A non-empty config, even retained, is only the broker's copy of ours and leads to no publish.
  f.bridge.Message(kSwitchConfig1, "{}", true);
  EXPECT_TRUE(f.publisher.messages.empty());
}

// A state or availability that differs from the service's is put back, retained, on the same
// topic; one that matches, or one for an unknown id, publishes nothing.
TEST(MqttBridge, AStateOrAvailabilityFromAnotherClientIsPutBack) {
  BridgeFixture f({Box("SIM-1", u"a", PowerState::kOn), Box("SIM-2", u"b", PowerState::kOff, 1)});
  const struct {
    std::string topic;
    std::string spoofed;
    bool retained;
    // An empty putBack means the case expects no publish at all.
    std::string putBack;  // "" for nothing published
  } cases[] = {
      {f.Topic("SIM-1", "state"), "OFF", true, "ON"},
      {f.Topic("SIM-1", "state"), "", false, "ON"},
      {f.Topic("SIM-2", "state"), "ON", false, "OFF"},
      {f.Topic("SIM-1", "availability"), "offline", true, "online"},
      {f.Topic("SIM-1", "state"), "ON", true, ""},  // what the service gave: nothing to do
      {f.Topic("SIM-9", "state"), "ON", true, ""},  // no box of this service
  };
  for (const auto& c : cases) {
    f.publisher.messages.clear();
    f.bridge.Message(c.topic, c.spoofed, c.retained);
    if (c.putBack.empty()) {
      EXPECT_TRUE(f.publisher.messages.empty()) << c.topic << " " << c.spoofed;
      continue;
    }
    ASSERT_EQ(f.publisher.messages.size(), 1u) << c.topic << " " << c.spoofed;
    EXPECT_EQ(f.publisher.messages[0].topic, c.topic);
    EXPECT_EQ(f.publisher.messages[0].payload, c.putBack);
    EXPECT_TRUE(f.publisher.messages[0].retain);
  }
  // A spoofer that insists is answered every time, logged once a minute per topic.
  for (int i = 0; i < 100; ++i) f.bridge.Message(f.Topic("SIM-2", "state"), "ON", false);
  // Each of the 100 spoofs is answered with a put-back.
  EXPECT_EQ(f.publisher.Payloads(f.Topic("SIM-2", "state")).size(), 100u);
  // Only one log line for the 100, since they fall within one interval for this topic.
  EXPECT_EQ(f.log.CountContaining("kelvousb/pc/SIM-2/state carried \"ON\" from another client; put back \"OFF\""),
            1);
  // After a full interval the same topic is logged again.
  f.clock.Advance(kUnknownSummaryMs);
  f.bridge.Message(f.Topic("SIM-2", "state"), "ON", false);
  EXPECT_EQ(f.log.CountContaining("kelvousb/pc/SIM-2/state carried"), 2);
  EXPECT_TRUE(f.boxes.Calls().empty());
}

// A retained "online" for an id that is not here is corrected to "offline"; our own present box, a
// live message and topics containing "+" or "#", which are MQTT wildcards and cannot be published
// to, get nothing.
TEST(MqttBridge, AnAvailabilityKeptFromAnEarlierRunIsCorrectedForBoxesThatAreNotHere) {
  BridgeFixture f({Box("SIM-1", u"a", PowerState::kOn)});
  f.publisher.messages.clear();
  f.bridge.Message(f.Topic("SIM-7", "availability"), "online", true);
  f.bridge.Message(f.Topic("SIM-1", "availability"), "online", true);   // ours, and here
  f.bridge.Message(f.Topic("SIM-8", "availability"), "online", false);  // a live message, not kept
  f.bridge.Message(f.Topic("SIM+9", "availability"), "online", true);   // no topic to publish to
  f.bridge.Message(f.Topic("SIM#9", "availability"), "online", true);
  f.bridge.Message(f.Topic("SIM+9", "set"), "TOGGLE", false);            // nor to answer on
  // Of the six messages only SIM-7's leads to a publish, so one message in total.
  ASSERT_EQ(f.publisher.messages.size(), 1u);
  EXPECT_EQ(f.publisher.messages[0].topic, f.Topic("SIM-7", "availability"));
  EXPECT_EQ(f.publisher.messages[0].payload, "offline");
  EXPECT_TRUE(f.publisher.messages[0].retain);
}

// "offline" from Home Assistant publishes nothing; "online" republishes the configs and state so
// that a restarted Home Assistant sees every box.
TEST(MqttBridge, HomeAssistantComingOnlineGetsEverythingAgain) {
  BridgeFixture f({Box("SIM-1", u"a", PowerState::kOn)});
  f.publisher.messages.clear();
  f.bridge.Message("homeassistant/status", "offline", false);
  EXPECT_TRUE(f.publisher.messages.empty());
  f.bridge.Message("homeassistant/status", "online", false);
  EXPECT_EQ(f.publisher.On(kSwitchConfig1).size(), 1u);
  EXPECT_EQ(f.publisher.On(kButtonConfig1).size(), 1u);
  EXPECT_EQ(f.publisher.Payloads(f.Topic("SIM-1", "state")), std::vector<std::string>{"ON"});
}

// Without ids, the alias is the topic level, its slash written "%2F"; a box with an invalid alias
// record, or with an alias another box shares, gets no topics and only a log line with its state.
TEST(MqttBridge, WithoutIdsTheAliasNamesTheTopicsAndUnclearBoxesOnlyReachTheLog) {
  service::BoxStatus invalid = Box("", u"", PowerState::kOn, 1);
  BridgeFixture f({Box("", u"Büro/KL3", PowerState::kOn, 0), invalid, Box("", u"Zwilling", PowerState::kOff, 2),
                   Box("", u"Zwilling", PowerState::kOn, 3)});
  EXPECT_EQ(f.publisher.Payloads(f.Topic("Büro%2FKL3", "state")), std::vector<std::string>{"ON"});
  std::set<std::string> levels;
  for (const Message& message : f.publisher.messages) {
    if (message.topic.ends_with("/state")) levels.insert(message.topic);
  }
  // Of four boxes only the Büro/KL3 one has a state topic.
  EXPECT_EQ(levels.size(), 1u) << "neither the invalid record nor the shared alias gets topics";
  EXPECT_EQ(f.log.CountContaining("box 1 (no valid alias) has no topics (the library gives no id and its alias "
                                  "record is invalid); its state is ON"),
            1);
  EXPECT_EQ(f.log.CountContaining("box 2 alias \"Zwilling\" has no topics (the library gives no id and another "
                                  "box carries the same alias); its state is OFF"),
            1);
  // Switched by the alias, since there is no id.
  f.bridge.Message(f.Topic("Büro%2FKL3", "set"), "OFF", false);
  // A command is passed on by alias, in its decoded form, with "name" instead of "id".
  EXPECT_EQ(f.boxes.Calls(), std::vector<std::string>{"Switch name Büro/KL3 off"});
  // A box without topics logs its state when it changes, not at every event.
  f.boxes.Change(1, [](service::BoxStatus& box) { box.state = PowerState::kOff; });
  f.Event(BoxEventKind::kStateChanged, 1);
  f.Event(BoxEventKind::kStateChanged, 0);
  EXPECT_EQ(f.log.CountContaining("box 1 (no valid alias) has no topics"), 2);
}

// Every event republishes the whole list as the service shows it, whatever the event's kind or
// slot.
TEST(MqttBridge, EveryEventPublishesTheListAsTheServiceShowsIt) {
  // Without ids: a new box at the index of one still listed as gone.
  BridgeFixture f({Box("", u"a", PowerState::kOff, 0)});
  // Without ids, gone box "a" and new box "b" share index 0 but differ in alias, so they are two
  // entities.
  f.boxes.Change(0, [](service::BoxStatus& box) { box.connected = false; });
  f.Event(BoxEventKind::kRemoved, 0);
  f.boxes.Set({f.boxes.Box(0), Box("", u"b", PowerState::kOn, 0)});
  f.Event(BoxEventKind::kArrived, 1);
  EXPECT_EQ(f.publisher.Payloads(f.Topic("a", "availability")), (std::vector<std::string>{"online", "offline"}));
  EXPECT_EQ(f.publisher.Payloads(f.Topic("b", "availability")), std::vector<std::string>{"online"});
  EXPECT_EQ(f.publisher.Payloads(f.Topic("b", "state")), std::vector<std::string>{"ON"});
  f.boxes.Change(1, [](service::BoxStatus& box) { box.state = PowerState::kOff; });
  f.Event(BoxEventKind::kStateChanged, 1);
  // "a" leaves the list, which leaves its published topics as they were.
  f.boxes.Set({f.boxes.Box(1)});
  f.Event(BoxEventKind::kDropped, 0);
  EXPECT_EQ(f.publisher.Payloads(f.Topic("b", "state")), (std::vector<std::string>{"ON", "OFF"}));
  EXPECT_EQ(f.publisher.Payloads(f.Topic("a", "availability")), (std::vector<std::string>{"online", "offline"}))
      << "a dropped box stays unavailable";
  // "a" kept its initial OFF: no state was published on removal or drop.
  EXPECT_EQ(f.publisher.Payloads(f.Topic("a", "state")), std::vector<std::string>{"OFF"});

  // With ids: a box that comes back, at another index, is the same entity.
  BridgeFixture g({Box("SIM-1", u"a", PowerState::kOff, 0)});
  // With ids, SIM-1 returning at index 3 is the same entity: availability goes online, offline,
  // online and the state moves to ON.
  g.boxes.Change(0, [](service::BoxStatus& box) { box.connected = false; });
  g.Event(BoxEventKind::kRemoved, 0);
  g.boxes.Set({Box("SIM-1", u"a", PowerState::kOn, 3)});
  g.Event(BoxEventKind::kArrived, 0);
  EXPECT_EQ(g.publisher.Payloads(g.Topic("SIM-1", "availability")),
            (std::vector<std::string>{"online", "offline", "online"}));
  EXPECT_EQ(g.publisher.Payloads(g.Topic("SIM-1", "state")), (std::vector<std::string>{"OFF", "ON"}));
  // The index lives in the attributes, which is why the discovery config below stays at one
  // publish.
  EXPECT_EQ(json::parse(g.publisher.Payloads(g.Topic("SIM-1", "attributes")).back())["index"], 3);
  EXPECT_EQ(g.publisher.On(kSwitchConfig1).size(), 1u) << "nothing changed in the discovery";
}

// With no ids and two boxes of the same alias, one gone and one connected, the connected box keeps
// the alias as its key, unlike two connected twins, which get no topics.
TEST(BoxKeys, AReplugWithoutIdsKeepsTheAliasForTheConnectedBox) {
  service::BoxStatus gone = Box("", u"a", PowerState::kOff, 0);
  gone.connected = false;
  const BoxKeys keys = KeysOf({gone, Box("", u"a", PowerState::kOn, 1)});
  ASSERT_EQ(keys.keyed.size(), 1u);
  EXPECT_EQ(keys.keyed[0].key, "a");
  EXPECT_TRUE(keys.keyed[0].box.connected);
}

}  // namespace
}  // namespace kelvo::mqtt
