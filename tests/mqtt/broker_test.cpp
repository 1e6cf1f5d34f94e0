// The MQTT face against a real mosquitto broker on loopback, with a
// password file: what a subscriber sees, what mosquitto_pub's commands do,
// and how the face lives through a broker that is down, restarted, refusing
// or speaking TLS. The boxes are a stand-in; tests/daemon runs the service
// over simulated boxes.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

#include "mqtt/mqtt_face.h"
#include "os/linux/steady_clock.h"
#include "testing/fake_box_control.h"
#include "testing/memory_log.h"
#include "tests/mqtt/test_broker.h"
#include "testing/process.h"
#include "testing/start_result.h"
#include "tests/mqtt/test_subscriber.h"

namespace kelvo::mqtt {
namespace {

using kelvo::testing::Box;
using kelvo::testing::FakeBoxControl;
using kelvo::testing::MemoryLog;

using namespace std::chrono_literals;
using nlohmann::json;
using service::BoxEventKind;
using service::PowerState;
using testing::MosquittoPub;
using testing::Received;
using testing::TestBroker;
using testing::TestSubscriber;

// Base topic for every test; the face's per-box topics are built under it by Topic, and its status
// topic is kBase + "/status".
const std::string kBase = "kelvousb/test";
// Home Assistant discovery topics for box SIM-1. The base topic appears in them as the single
// level kelvousb_2Ftest rather than as two levels.
const std::string kSwitchConfig = "homeassistant/switch/kelvousb_2Ftest/SIM-1/config";
const std::string kButtonConfig = "homeassistant/button/kelvousb_2Ftest/SIM-1/config";

// Example: Topic("SIM-1", "state") gives "kelvousb/test/SIM-1/state".
std::string Topic(const std::string& level, const std::string& leaf) { return kBase + "/" + level + "/" + leaf; }

// Predicate for WaitFor that accepts only messages the broker delivered as retained, so a match
// proves the message is kept in the broker's memory and was not just published live.
bool Retained(const Received& received) { return received.retained; }

// Polls `condition` every 10 ms for at most `limit`.
template <typename Condition>
bool Eventually(Condition condition, std::chrono::milliseconds limit = 10s) {
  // Measured on the real steady clock, not the face's clock, because it bounds how long the test
  // itself waits.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(10ms);
  }
  // One last check after the deadline, so a condition that became true during the final sleep
  // still counts.
  return condition();
}

// Per-test bundle of a broker, two fake boxes, a log and the face. Members are destroyed in
// reverse order of declaration.
struct FaceOnBroker {
  TestBroker broker;
  FakeBoxControl boxes;
  MemoryLog log;
  SteadyClock clock;
  std::unique_ptr<MqttFace> face;  // declared after the broker: stopped before it

  FaceOnBroker() {
    // SIM-1 starts OFF at slot 0 and SIM-2 starts ON at slot 1. The tests wait for these exact
    // states as the sign that the face has published. The non-ASCII alias checks that the name
    // reaches discovery as UTF-8.
    boxes.Set({Box("SIM-1", u"Büro-KL3", PowerState::kOff, 0), Box("SIM-2", u"Lager", PowerState::kOn, 1)});
  }
  // Only the wrong-credentials test passes a password. The others write the credentials file with
  // the default argument.
  MqttSettings Settings(const std::string& password = "") const {
    MqttSettings settings;
    settings.host = "127.0.0.1";
    settings.port = broker.Port();
    settings.credentialsFile = broker.CredentialsFile(password);
    settings.baseTopic = kBase;
    // Expected back as device.sw_version in the discovery config.
    settings.softwareVersion = "2.4.0.0";
    return settings;
  }
  // Replaces any earlier face and returns the failure text of Start. Every test expects an empty
  // result, meaning the face started.
  std::string StartFace(const MqttSettings& settings) {
    face = std::make_unique<MqttFace>(boxes, settings, log, clock);
    return kelvo::testing::FailureOf(face->Start());
  }
  std::unique_ptr<TestSubscriber> Subscriber() {
    auto subscriber = std::make_unique<TestSubscriber>(broker.Port(), TestBroker::kUser, broker.Password());
    // EXPECT rather than ASSERT so the subscriber is still returned; on failure the broker's own
    // log is printed.
    EXPECT_TRUE(subscriber->Connected()) << broker.Log();
    return subscriber;
  }
};

TEST(MqttOnBroker, RetainedStatesAvailabilityAndDiscoveryThatHomeAssistantCanUse) {
  FaceOnBroker f;
  ASSERT_EQ(f.broker.Start(), "");
  ASSERT_EQ(f.StartFace(f.Settings()), "");
  auto live = f.Subscriber();
  // The first retained state is the sign that the face is connected and has published. The log's
  // line count is printed if it never comes.
  ASSERT_TRUE(live->WaitForPayload(Topic("SIM-2", "state"), "ON")) << f.log.Lines().size();

  // A subscriber that comes later gets everything from the broker's memory.
  auto late = f.Subscriber();
  // Each pair is a topic and the payload it must hold retained. The states match the fixture's
  // boxes: SIM-1 OFF, SIM-2 ON.
  for (const auto& [topic, payload] : std::vector<std::pair<std::string, std::string>>{
           {kBase + "/status", "online"},
           {Topic("SIM-1", "state"), "OFF"},
           {Topic("SIM-2", "state"), "ON"},
           {Topic("SIM-1", "availability"), "online"},
           {Topic("SIM-2", "availability"), "online"}}) {
    const auto kept = late->WaitFor(topic, Retained);
    ASSERT_TRUE(kept) << topic;
    EXPECT_EQ(kept->payload, payload) << topic;
  }
  const auto config = late->WaitFor(kSwitchConfig, Retained);
  const auto button = late->WaitFor(kButtonConfig, Retained);
  ASSERT_TRUE(config && button);
  const json light = json::parse(config->payload);
  const json reset = json::parse(button->payload);
  EXPECT_EQ(light["device_class"], "outlet");
  EXPECT_EQ(reset["device_class"], "restart");
  EXPECT_EQ(light["device"]["name"], "Büro-KL3");
  EXPECT_EQ(light["device"]["sw_version"], "2.4.0.0");
  // Equal identifiers make the switch and the reset button one device in Home Assistant.
  EXPECT_EQ(light["device"]["identifiers"], reset["device"]["identifiers"]);
  // Every topic the configs name exists on the broker (the command topics are ours to read).
  for (const std::string& topic : {light["state_topic"].get<std::string>(),
                                  light["json_attributes_topic"].get<std::string>(),
                                  light["availability"][0]["topic"].get<std::string>(),
                                  light["availability"][1]["topic"].get<std::string>()}) {
    // Each state, attributes and availability topic a config names must already be retained, or
    // the entity would show as unknown.
    EXPECT_TRUE(late->WaitFor(topic, Retained)) << topic;
  }
  // Command topics are checked by value only, since nothing publishes on them.
  EXPECT_EQ(light["command_topic"], Topic("SIM-1", "set"));
  EXPECT_EQ(reset["command_topic"], Topic("SIM-1", "reset"));
  const auto attributes = late->WaitFor(Topic("SIM-1", "attributes"), Retained);
  ASSERT_TRUE(attributes);
  EXPECT_EQ(json::parse(attributes->payload)["alias"], "Büro-KL3");

  // An alias change: the same entity, another name.
  live->Clear();
  // The alias is changed first and then announced, because Announce copies the box as it is at the
  // moment of the call.
  f.boxes.Change(0, [](service::BoxStatus& box) { box.alias = u"Werkbank"; });
  f.boxes.Announce(BoxEventKind::kAliasChanged, 0);
  const auto renamed = live->WaitFor(kSwitchConfig, [](const Received& r) {
    return json::parse(r.payload)["device"]["name"] == "Werkbank";
  });
  ASSERT_TRUE(renamed);
  // The renamed config keeps the unique_id, so Home Assistant updates the same entity instead of
  // adding one.
  EXPECT_EQ(json::parse(renamed->payload)["unique_id"], light["unique_id"]);

  // Home Assistant starting again gets the discovery again.
  live->Clear();
  // Home Assistant announcing itself online should make the face send discovery and states again.
  ASSERT_EQ(MosquittoPub(f.broker, {"-t", "homeassistant/status", "-m", "online"}), 0);
  // The subscriber was cleared, so any message on the topic counts as a resend.
  EXPECT_TRUE(live->WaitFor(kSwitchConfig, [](const Received&) { return true; }));
  EXPECT_TRUE(live->WaitFor(kButtonConfig, [](const Received&) { return true; }));
  EXPECT_TRUE(live->WaitForPayload(Topic("SIM-2", "state"), "ON"));

  // A clean stop says offline.
  f.face->Stop();
  EXPECT_TRUE(live->WaitForPayload(kBase + "/status", "offline"));
  // Publishing and renaming alone must never lead to a Switch or Reset call.
  EXPECT_TRUE(f.boxes.Calls().empty()) << "nothing was switched";
}

TEST(MqttOnBroker, CommandsSwitchReadBackAndBadOnesGetAnError) {
  FaceOnBroker f;
  ASSERT_EQ(f.broker.Start(), "");
  // From here on SIM-2 no longer follows a switch, so reading its state back shows ON whatever was
  // asked.
  f.boxes.Stick("SIM-2");
  ASSERT_EQ(f.StartFace(f.Settings()), "");
  auto live = f.Subscriber();
  ASSERT_TRUE(live->WaitForPayload(Topic("SIM-1", "state"), "OFF"));

  // Lowercase "on" is accepted; the log check below shows it taken as ON.
  ASSERT_EQ(MosquittoPub(f.broker, {"-t", Topic("SIM-1", "set"), "-m", "on"}), 0);
  EXPECT_TRUE(live->WaitForPayload(Topic("SIM-1", "state"), "ON"));
  // A box whose pins do not follow: the state stays what they read.
  live->Clear();
  // "0" is accepted as OFF and reaches the boxes. "TOGGLE" is refused with a message on SIM-2's
  // error topic and makes no call.
  ASSERT_EQ(MosquittoPub(f.broker, {"-t", Topic("SIM-2", "set"), "-m", "0"}), 0);
  ASSERT_EQ(MosquittoPub(f.broker, {"-t", Topic("SIM-2", "set"), "-m", "TOGGLE"}), 0);
  const auto error = live->WaitFor(Topic("SIM-2", "error"), [](const Received&) { return true; });
  ASSERT_TRUE(error);
  EXPECT_NE(error->payload.find("send ON, OFF, 1 or 0"), std::string::npos) << error->payload;
  // The read-back stayed ON and nothing new is published for SIM-2 state, so the face does not
  // report the requested state.
  EXPECT_TRUE(live->On(Topic("SIM-2", "state")).empty()) << "no OFF echoed for the box that stayed ON";
  ASSERT_EQ(MosquittoPub(f.broker, {"-t", Topic("SIM-1", "reset"), "-m", "PRESS"}), 0);
  // The fake reset leaves SIM-1 OFF, so the earlier ON turns back to OFF.
  EXPECT_TRUE(live->WaitForPayload(Topic("SIM-1", "state"), "OFF"));
  // Exactly three calls, in the order sent; the refused TOGGLE is absent.
  EXPECT_EQ(f.boxes.Calls(),
            (std::vector<std::string>{"Switch id SIM-1 on", "Switch id SIM-2 off", "Reset id SIM-1"}));
  EXPECT_EQ(f.log.CountContaining(": set \"on\" on kelvousb/test/SIM-1/set: ON"), 1);
  EXPECT_EQ(f.log.CountContaining(": set \"0\" on kelvousb/test/SIM-2/set: ON"), 1);
  EXPECT_EQ(f.log.CountContaining("set \"TOGGLE\" on kelvousb/test/SIM-2/set: refused"), 1);
}

TEST(MqttOnBroker, AFloodOfCommandsIsCutAtTheQueueAndTheDropLogged) {
  FaceOnBroker f;
  ASSERT_EQ(f.broker.Start(), "");
  std::mutex gate;
  std::condition_variable opened;
  bool open = false;
  // Every Switch blocks here until the gate opens, or for at most 30 s. The first command
  // therefore holds the boxes while the rest pile up in the queue.
  f.boxes.WhileSwitching([&] {
    std::unique_lock lock(gate);
    opened.wait_for(lock, 30s, [&] { return open; });
  });
  MqttSettings settings = f.Settings();
  // A queue of 20 messages is small enough for 300 commands to overflow it.
  settings.maxQueuedMessages = 20;
  ASSERT_EQ(f.StartFace(settings), "");
  auto live = f.Subscriber();
  ASSERT_TRUE(live->WaitForPayload(Topic("SIM-1", "state"), "OFF"));
  // 300 commands while the first one holds the boxes.
  const std::string flood = "seq 300 | sed s/.*/ON/ | timeout 20 /usr/bin/mosquitto_pub -h 127.0.0.1 -p " +
                            std::to_string(f.broker.Port()) + " -u " + TestBroker::kUser + " -P " +
                            f.broker.Password() + " -q 1 -t " + Topic("SIM-1", "set") + " -l";
  // Computed before the gate opens, and asserted only after it, so a failure never leaves the face
  // stuck inside Switch while the fixture is torn down.
  const bool dropped = kelvo::testing::RunProcess("/bin/sh", {"-c", flood}).exitCode == 0 &&
                       Eventually([&] { return f.log.CountContaining("dropping messages") >= 1; }, 20s);
  {
    std::lock_guard lock(gate);
    open = true;
  }
  // Notified after the lock is released, so the waiting Switch can take the gate at once.
  opened.notify_all();
  ASSERT_TRUE(dropped);
  EXPECT_TRUE(live->WaitForPayload(Topic("SIM-1", "state"), "ON"));
  // Commands are taken in order: once a later one to the other box is done,
  // the flood is through. It is sent again until the queue has room for it.
  const bool drained = Eventually(
      [&] {
        // The return value is ignored and the publish repeated, since the OFF can itself be
        // dropped while the queue is still full.
        MosquittoPub(f.broker, {"-t", Topic("SIM-2", "set"), "-m", "OFF"});
        // A short 200 ms wait per try keeps the retry loop within its 30 s.
        return live->WaitForPayload(Topic("SIM-2", "state"), "OFF", 200ms);
      },
      30s);
  ASSERT_TRUE(drained);
  std::size_t switched = 0;
  for (const std::string& call : f.boxes.Calls()) switched += call == "Switch id SIM-1 on" ? 1 : 0;
  // 1 command held at the gate plus a full queue of 20 gives at least 21 switches of SIM-1.
  EXPECT_GE(switched, 21u) << "one at work and a full queue";
  EXPECT_LT(switched, 300u) << "some of the flood was dropped";
  // Logged when the dropping starts, not for each message dropped.
  EXPECT_LE(f.log.CountContaining("dropping messages"), 5);
}

TEST(MqttOnBroker, ARetainedCommandLeftOnTheBrokerDoesNotSwitchWhenTheServiceStarts) {
  FaceOnBroker f;
  ASSERT_EQ(f.broker.Start(), "");
  // -r leaves the command retained on the broker, so the broker hands it to the face as soon as it
  // subscribes.
  ASSERT_EQ(MosquittoPub(f.broker, {"-r", "-t", Topic("SIM-1", "set"), "-m", "ON"}), 0);
  ASSERT_EQ(MosquittoPub(f.broker, {"-r", "-t", Topic("SIM-1", "reset"), "-m", "PRESS"}), 0);
  ASSERT_EQ(f.StartFace(f.Settings()), "");
  auto live = f.Subscriber();
  ASSERT_TRUE(live->WaitForPayload(Topic("SIM-1", "state"), "OFF"));
  // Commands are taken in order: once this one is done, the retained ones
  // (delivered at the subscription, before it) have been looked at.
  ASSERT_EQ(MosquittoPub(f.broker, {"-t", Topic("SIM-2", "set"), "-m", "OFF"}), 0);
  ASSERT_TRUE(live->WaitForPayload(Topic("SIM-2", "state"), "OFF"));
  EXPECT_EQ(f.boxes.Calls(), std::vector<std::string>{"Switch id SIM-2 off"});
  // One log line each for the retained set and the retained reset.
  EXPECT_EQ(f.log.CountContaining("ignored the retained command"), 2);
  // The retained ON never reached SIM-1.
  EXPECT_EQ(f.boxes.Box(0).state, PowerState::kOff);
}

TEST(MqttOnBroker, ABrokerDownAtStartIsReachedOnceItIsUp) {
  FaceOnBroker f;
  // With no broker running, Start still succeeds and the connection is tried in the background.
  ASSERT_EQ(f.StartFace(f.Settings()), "") << "a broker that is down is no reason not to start";
  ASSERT_TRUE(Eventually([&] { return f.log.CountContaining("cannot connect to the broker") >= 1; }));
  ASSERT_EQ(f.broker.Start(), "");
  auto live = f.Subscriber();
  // 15 s leaves room for the growing wait between connection attempts.
  ASSERT_TRUE(live->WaitForPayload(Topic("SIM-2", "state"), "ON", 15s)) << "within the growing wait";
  EXPECT_TRUE(live->WaitForPayload(kBase + "/status", "online"));
  ASSERT_EQ(MosquittoPub(f.broker, {"-t", Topic("SIM-1", "set"), "-m", "ON"}), 0);
  EXPECT_TRUE(live->WaitForPayload(Topic("SIM-1", "state"), "ON"));
}

TEST(MqttOnBroker, ABrokerRestartedMidRunGetsEverythingAgainAndCommandsWorkAgain) {
  FaceOnBroker f;
  ASSERT_EQ(f.broker.Start(), "");
  ASSERT_EQ(f.StartFace(f.Settings()), "");
  {
    // Scoped so this subscriber disconnects before the broker is stopped.
    auto live = f.Subscriber();
    ASSERT_TRUE(live->WaitForPayload(Topic("SIM-1", "state"), "OFF"));
  }
  f.broker.Stop();  // without persistence: every retained message is gone
  // A change while the broker is away reaches it once it is back.
  f.boxes.Change(1, [](service::BoxStatus& box) { box.state = PowerState::kOff; });
  f.boxes.Announce(BoxEventKind::kStateChanged, 1);
  // Restarted only after the face has noticed the loss, so the test covers a real reconnect.
  ASSERT_TRUE(Eventually([&] { return f.log.CountContaining("lost the broker") >= 1; }));
  ASSERT_EQ(f.broker.Start(), "");
  auto live = f.Subscriber();
  // The first wait after a lost connection is drawn over up to 13 s.
  ASSERT_TRUE(live->WaitForPayload(Topic("SIM-2", "state"), "OFF", 20s)) << "republished after the reconnect";
  auto late = f.Subscriber();
  const auto state = late->WaitFor(Topic("SIM-2", "state"), Retained);
  ASSERT_TRUE(state) << "retained on the new broker";
  EXPECT_EQ(state->payload, "OFF");
  EXPECT_TRUE(late->WaitFor(kSwitchConfig, Retained));
  EXPECT_TRUE(late->WaitForPayload(kBase + "/status", "online"));
  // Subscribed again: a command works.
  ASSERT_EQ(MosquittoPub(f.broker, {"-t", Topic("SIM-1", "set"), "-m", "ON"}), 0);
  EXPECT_TRUE(late->WaitForPayload(Topic("SIM-1", "state"), "ON"));
  // The only call is the command sent after the restart; the SIM-2 change came from an event.
  EXPECT_EQ(f.boxes.Calls(), std::vector<std::string>{"Switch id SIM-1 on"});
}

TEST(MqttOnBroker, WrongCredentialsAreLoggedClearlyAndTriedAgainSwitchingNothing) {
  FaceOnBroker f;
  ASSERT_EQ(f.broker.Start(), "");
  // A retained ON waits on the broker; it must never switch, since a refused face never
  // subscribes.
  ASSERT_EQ(MosquittoPub(f.broker, {"-r", "-t", Topic("SIM-1", "set"), "-m", "ON"}), 0);
  ASSERT_EQ(f.StartFace(f.Settings("wrong-password")), "");
  // Two refusals show the face tried again after the first.
  ASSERT_TRUE(Eventually([&] { return f.log.CountContaining("refused the connection") >= 2; }, 15s))
      << "tried again after the first refusal";
  EXPECT_GE(f.log.CountContaining("check the user and password in the --mqtt-credentials file"), 2);
  auto watcher = f.Subscriber();
  // Short wait: no discovery config is ever retained by a face that never connected.
  EXPECT_FALSE(watcher->WaitFor(kSwitchConfig, Retained, 200ms));
  EXPECT_TRUE(f.boxes.Calls().empty());
}

TEST(MqttOnBroker, TlsWithTheRightCaConnectsAndAStrangeCaIsRefusedAndTriedAgain) {
  FaceOnBroker f;
  testing::BrokerTls server;
  testing::BrokerTls stranger;
  // Both certificate sets are made in the broker's folder, but the broker serves only the "lab"
  // one.
  ASSERT_EQ(testing::MakeTestCertificates(f.broker.Folder(), "lab", server), "");
  ASSERT_EQ(testing::MakeTestCertificates(f.broker.Folder(), "stranger", stranger), "");
  ASSERT_EQ(f.broker.Start(&server), "");

  MqttSettings wrong = f.Settings();
  wrong.tls = true;
  wrong.caFile = stranger.caFile;
  {
    // Its own boxes and log keep the refused face's calls and lines out of the fixture's counts.
    FakeBoxControl otherBoxes;
    otherBoxes.Set(f.boxes.List());
    MemoryLog otherLog;
    MqttFace refused(otherBoxes, wrong, otherLog, f.clock);
    ASSERT_EQ(kelvo::testing::FailureOf(refused.Start()), "");
    ASSERT_TRUE(Eventually([&] { return otherLog.CountContaining("trying again") >= 2; }, 15s));
    // The first log line is printed on failure to show why the connection failed.
    EXPECT_GE(otherLog.CountContaining("certificate verify failed"), 1) << otherLog.Lines().front();
    EXPECT_TRUE(otherBoxes.Calls().empty());
  }

  MqttSettings right = f.Settings();
  right.tls = true;
  right.caFile = server.caFile;
  ASSERT_EQ(f.StartFace(right), "");
  ASSERT_TRUE(Eventually([&] { return f.log.CountContaining("connected to the broker") >= 1; }));
  // The right CA connects on the first attempt, so nothing is retried.
  EXPECT_EQ(f.log.CountContaining("trying again"), 0);
}

TEST(MqttOnBroker, TheLastWillSaysOfflineWhenTheServiceIsKilled) {
  TestBroker broker;
  ASSERT_EQ(broker.Start(), "");
  auto live = std::make_unique<TestSubscriber>(broker.Port(), TestBroker::kUser, broker.Password());
  ASSERT_TRUE(live->Connected());
  const std::string credentials = broker.CredentialsFile();
  const std::string port = std::to_string(broker.Port());
  // Runs the face in a child process with port, credentials and base topic as its arguments. Its
  // one box, SIM-1, is ON, which is why SIM-1 ON is awaited below.
  kelvo::testing::ChildProcess host(KELVO_FACE_HOST, {port, credentials, kBase});
  const bool online = live->WaitFor(kBase + "/status", [](const Received& r) { return r.payload == "online"; })
                          .has_value() &&
                      live->WaitForPayload(Topic("SIM-1", "state"), "ON");
  // Killed before asserting, so the child never outlives a failed check.
  host.Signal(SIGKILL);
  const kelvo::testing::ChildEnding& ended = host.Wait();
  // ended.errors is printed if the host never came online.
  ASSERT_TRUE(online) << ended.errors;
  EXPECT_EQ(ended.signal, SIGKILL);
  EXPECT_TRUE(live->WaitForPayload(kBase + "/status", "offline"));
  auto late = std::make_unique<TestSubscriber>(broker.Port(), TestBroker::kUser, broker.Password());
  const auto kept = late->WaitFor(kBase + "/status", Retained);
  ASSERT_TRUE(kept);
  // A new subscriber still gets offline, so the will was published retained.
  EXPECT_EQ(kept->payload, "offline") << "the will is retained";
}

TEST(MqttOnBroker, ForgetRemovesTheEntityAndTheBoxTopics) {
  FaceOnBroker f;
  ASSERT_EQ(f.broker.Start(), "");
  ASSERT_EQ(f.StartFace(f.Settings()), "");
  {
    auto live = f.Subscriber();
    ASSERT_TRUE(live->WaitFor(kSwitchConfig, [](const Received&) { return true; }));
  }
  // Stopped first so the face cannot republish what ForgetBox removes.
  f.face->Stop();
  ASSERT_EQ(ForgetBox(f.Settings(), "SIM-1"), "");
  auto late = f.Subscriber();
  // The base status and SIM-2 state are still retained, so only SIM-1's topics were removed.
  ASSERT_TRUE(late->WaitFor(kBase + "/status", Retained)) << "what was not forgotten is still there";
  EXPECT_TRUE(late->WaitFor(Topic("SIM-2", "state"), Retained));
  for (const std::string& topic : {kSwitchConfig, kButtonConfig, Topic("SIM-1", "state"),
                                  Topic("SIM-1", "availability"), Topic("SIM-1", "attributes")}) {
    EXPECT_TRUE(late->On(topic).empty()) << topic;
  }
  // Without a broker it says so, bounded.
  MqttSettings nowhere = f.Settings();
  // A free port has no listener, so ForgetBox must fail with a message rather than wait forever.
  nowhere.port = testing::FreePort();
  EXPECT_NE(ForgetBox(nowhere, "SIM-1").find("cannot reach the broker"), std::string::npos);
}

}  // namespace
}  // namespace kelvo::mqtt
