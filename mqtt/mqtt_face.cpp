#include "mqtt/mqtt_face.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "mqtt/box_payloads.h"
#include "mqtt/credentials_file.h"
#include "mqtt/mosquitto_client.h"
#include "mqtt/mqtt_bridge.h"
#include "mqtt/settings_defaults.h"
#include "mqtt/topic_names.h"

namespace kelvo::mqtt {

class ClientPublisher final : public Publisher {
 public:
  explicit ClientPublisher(MosquittoClient& client) : client_(client) {}
  bool Publish(const std::string& topic, const std::string& payload, bool retain) override {
    return client_.Publish(topic, payload, retain);
  }

 private:
  MosquittoClient& client_;
};

namespace {

constexpr std::chrono::milliseconds kGoodbyeWait{2000};
constexpr std::uint64_t kAnnouncementSpacingMs = 1000;
constexpr std::uint32_t kTickMs = 50;
constexpr std::chrono::milliseconds kForgetConnectWait{5000};
constexpr std::chrono::milliseconds kForgetAcknowledgeWait{5000};

std::string PeerOf(const MqttSettings& settings) {
  return std::string(settings.tls ? "mqtts " : "mqtt ") + settings.host + ":" + std::to_string(settings.port);
}

// The client options of the settings; "" or why they cannot be used.
std::string ClientOptionsOf(const MqttSettings& settings, ClientOptions& options) {
  options.host = settings.host;
  options.port = settings.port;
  options.clientId = settings.clientId;
  options.tls = settings.tls;
  options.caFile = settings.caFile;
  options.certFile = settings.certFile;
  options.keyFile = settings.keyFile;
  options.keepAliveSeconds = settings.keepAliveSeconds;
  options.maxUnacknowledged = settings.maxUnacknowledged;
  if (!settings.credentialsFile.empty()) {
    Credentials credentials;
    if (std::string why = ReadCredentialsFile(settings.credentialsFile, credentials); !why.empty()) return why;
    options.credentials = std::move(credentials);
  }
  return {};
}

// The host name of the defaults: the configured one, else the system's.
std::string NameOfMachine(const MqttSettings& settings) {
  return settings.machineName.empty() ? MachineName() : settings.machineName;
}

// The wall clock's pace for the waits of `--forget`, which has no service clock.
class PlainClock final : public Clock {
 public:
  std::uint64_t NowMs() const override {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
  }
  void Sleep(std::uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

}  // namespace

void MqttFace::Listener::OnBoxEvent(const service::BoxEvent& /*event*/) {
  face_.Post([face = &face_] { face->bridge_->BoxChanged(); });
}

MqttFace::MqttFace(service::BoxControl& boxes, MqttSettings settings, service::ActionLog& log, Clock& clock)
    : boxes_(boxes), settings_(std::move(settings)), log_(log), clock_(clock) {}

MqttFace::~MqttFace() { Stop(); }

service::StartResult MqttFace::Start() {
  std::string why = Connect();
  if (!why.empty()) return service::StartFailure{"cannot use the broker", std::move(why)};
  return service::Started{};
}

std::string MqttFace::Connect() {
  if (settings_.host.empty()) return {};
  if (std::string why = CompleteSettings(settings_, NameOfMachine(settings_)); !why.empty()) return why;
  ClientOptions options;
  if (std::string why = ClientOptionsOf(settings_, options); !why.empty()) return why;
  options.willTopic = ServiceStatusTopic(settings_.baseTopic);
  options.willPayload = kOffline;

  const std::string peer = PeerOf(settings_);
  ClientEvents events;
  events.connected = [this] {
    Subscribe();
    PostRepublish(false);
  };
  events.drained = [this] { PostCatchUp(); };
  const std::string announcements = HomeAssistantStatusTopic(settings_.discoveryPrefix);
  events.message = [this, announcements](const std::string& topic, std::string payload, bool retained) {
    if (topic == announcements) {
      if (payload == kOnline) PostRepublish(true);
      return;
    }
    PostMessage([this, topic, payload = std::move(payload), retained] { bridge_->Message(topic, payload, retained); });
  };
  events.log = [this, peer](std::string_view line) { log_.Write(peer + ": " + std::string(line)); };
  client_ = std::make_unique<MosquittoClient>(std::move(options), std::move(events), clock_);
  publisher_ = std::make_unique<ClientPublisher>(*client_);
  bridge_ = std::make_unique<MqttBridge>(
      boxes_,
      BridgeSettings{settings_.baseTopic, settings_.discoveryPrefix, settings_.softwareVersion, peer,
                     settings_.bridgeStateTopic},
      log_,
      *publisher_, clock_);

  // Every event comes once the list shows it, and the bridge takes the list
  // at each: whatever came before the first connect is in the list then.
  boxes_.AddListener(&listener_);
  listening_ = true;
  worker_ = std::thread([this] { Work(); });
  if (std::string why = client_->Start(); !why.empty()) {
    Stop();
    return why;
  }
  log_.Write(peer + ": publishing the boxes under " + settings_.baseTopic + ", discovery under " +
             settings_.discoveryPrefix);
  return {};
}

// On the network thread, in the connect callback: a reconnect subscribes again.
void MqttFace::Subscribe() {
  client_->Subscribe(SetSubscription(settings_.baseTopic));
  client_->Subscribe(ResetSubscription(settings_.baseTopic));
  client_->Subscribe(HomeAssistantStatusTopic(settings_.discoveryPrefix));
  // What others publish on the service's own topics: spoofed states and
  // availabilities, and the empty configs that remove a box.
  client_->Subscribe(settings_.baseTopic + "/+/availability", true);
  client_->Subscribe(settings_.baseTopic + "/+/state", true);
  for (const char* component : {"switch", "button"}) {
    client_->Subscribe(DiscoverySubscription(settings_.discoveryPrefix, component, settings_.baseTopic), true);
  }
}

// However often the broker connects or Home Assistant announces itself, at
// most one republish waits, and one for an announcement comes at least
// kAnnouncementSpacingMs after the last: a flood of announcements is a
// republish a second, never a queue of them.
void MqttFace::PostRepublish(bool announced) {
  {
    std::lock_guard lock(mutex_);
    const std::uint64_t now = clock_.NowMs();
    const std::uint64_t at =
        announced && lastRepublishMs_ ? std::max(now, *lastRepublishMs_ + kAnnouncementSpacingMs) : now;
    republishAtMs_ = republishAtMs_ ? std::min(*republishAtMs_, at) : at;
  }
  wake_.notify_one();
}

void MqttFace::PostCatchUp() {
  {
    std::lock_guard lock(mutex_);
    catchUpWaiting_ = true;
  }
  wake_.notify_one();
}

void MqttFace::Post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void MqttFace::PostMessage(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    if (jobs_.size() >= settings_.maxQueuedMessages) {
      if (!dropping_) log_.Write(PeerOf(settings_) + ": more messages than the boxes can follow; "
                                 "dropping messages until the queue drains");
      dropping_ = true;
      return;
    }
    dropping_ = false;
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void MqttFace::Work() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      job = NextJob(lock);
    }
    if (!job) return;
    job();
    bridge_->Tick();
  }
}

// The next thing for the worker to do, waiting for it; empty once stopping.
// A republish that is due goes first, then the queue in its order, then
// catching up; while a republish or the bridge's summary waits for its time,
// the wait looks at the clock every kTickMs.
std::function<void()> MqttFace::NextJob(std::unique_lock<std::mutex>& lock) {
  for (;;) {
    if (stopping_) return {};
    const std::uint64_t now = clock_.NowMs();
    if (republishAtMs_ && now >= *republishAtMs_) {
      republishAtMs_.reset();
      lastRepublishMs_ = now;
      return [this] { bridge_->Connected(); };
    }
    if (!jobs_.empty()) {
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      return job;
    }
    if (catchUpWaiting_) {
      catchUpWaiting_ = false;
      return [this] { bridge_->CatchUp(); };
    }
    if (republishAtMs_ || bridge_->WaitsForTick()) {
      wake_.wait_for(lock, std::chrono::milliseconds(kTickMs));
      lock.unlock();
      bridge_->Tick();
      lock.lock();
    } else {
      wake_.wait(lock);
    }
  }
}

void MqttFace::Stop() {
  if (listening_) {
    boxes_.RemoveListener(&listener_);
    listening_ = false;
  }
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
  if (client_ != nullptr) {
    int mid = 0;
    if (client_->Publish(ServiceStatusTopic(settings_.baseTopic), std::string(kOffline), true, &mid)) {
      client_->WaitForAcknowledgement(mid, kGoodbyeWait);
    }
    client_->Stop();
  }
}

std::string ForgetBox(const MqttSettings& given, std::string_view id) {
  if (given.host.empty()) return "--forget needs the broker: give --mqtt URL (or mqtt in the configuration file)";
  if (id.empty()) return "--forget needs the box's id, as its attributes on MQTT show it";
  MqttSettings settings = given;
  if (std::string why = CompleteSettings(settings, NameOfMachine(settings)); !why.empty()) return why;
  ClientOptions options;
  if (std::string why = ClientOptionsOf(settings, options); !why.empty()) return why;
  // A client id of its own, so that the running service is not thrown off.
  options.clientId = settings.clientId + "-forget";
  auto lastLine = std::make_shared<std::string>();
  auto lineMutex = std::make_shared<std::mutex>();
  ClientEvents events;
  events.log = [lastLine, lineMutex](std::string_view line) {
    std::lock_guard lock(*lineMutex);
    *lastLine = line;
  };
  PlainClock clock;
  MosquittoClient client(std::move(options), std::move(events), clock);
  if (std::string why = client.Start(); !why.empty()) return why;
  if (!client.WaitUntilConnected(kForgetConnectWait)) {
    client.Stop();
    std::lock_guard lock(*lineMutex);
    return "cannot reach the broker at " + PeerOf(settings) + " within 5 s" +
           (lastLine->empty() ? std::string() : " (" + *lastLine + ")");
  }
  const BoxTopics topics = TopicsOf(settings.baseTopic, TopicLevelOf(id));
  const std::vector<std::string> cleared = {
      DiscoveryTopic(settings.discoveryPrefix, "switch", settings.baseTopic, id),
      DiscoveryTopic(settings.discoveryPrefix, "button", settings.baseTopic, id),
      topics.state,
      topics.availability,
      topics.attributes,
  };
  std::vector<int> mids;
  for (const std::string& topic : cleared) {
    int mid = 0;
    if (!client.Publish(topic, std::string(), true, &mid)) {
      client.Stop();
      return "the broker at " + PeerOf(settings) + " did not take the empty config for " + topic;
    }
    mids.push_back(mid);
  }
  for (const int mid : mids) {
    if (!client.WaitForAcknowledgement(mid, kForgetAcknowledgeWait)) {
      client.Stop();
      return "the broker at " + PeerOf(settings) + " did not confirm the removal within 5 s";
    }
  }
  client.Stop();
  return {};
}

}  // namespace kelvo::mqtt
