#pragma once
// The service on MQTT: every box as retained topics under the base topic,
// with Home Assistant's discovery, and commands from the broker. Nothing runs
// without a broker configured; a broker that is down, or goes away, never
// stops the service: the face keeps trying (a random wait under a ceiling
// of 1 s, doubling to 60 s; the first after a lost connection under 13 s)
// and publishes everything again once it is back.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "base/clock.h"
#include "mqtt/mqtt_settings.h"
#include "service/action_log.h"
#include "service/box_control.h"
#include "service/face.h"

namespace kelvo::mqtt {

class MqttBridge;
class MosquittoClient;
class ClientPublisher;

class MqttFace final : public service::Face {
 public:
  MqttFace(service::BoxControl& boxes, MqttSettings settings, service::ActionLog& log, Clock& clock);
  ~MqttFace() override;  // stops
  MqttFace(const MqttFace&) = delete;
  MqttFace& operator=(const MqttFace&) = delete;

  // Starts connecting (in the background) and serving; started also when
  // the broker cannot be reached now (the face keeps trying). Fails when the
  // settings cannot be used (a topic, the credentials file, the TLS files).
  // Without a broker host, starts nothing.
  service::StartResult Start() override;
  // Publishes the service's status "offline" (a clean stop sends no last
  // will), disconnects and ends the face's threads. Boxes stay as they are.
  void Stop() override;

 private:
  class Listener final : public service::BoxListener {
   public:
    explicit Listener(MqttFace& face) : face_(face) {}
    void OnBoxEvent(const service::BoxEvent& event) override;

   private:
    MqttFace& face_;
  };

  // Hands work to the face's worker thread; never blocks for long, so the
  // device thread's listener and the network thread may call it.
  void Post(std::function<void()> job);
  // The same for a message from the broker, which is dropped (and the drop
  // logged once) while the queue is full.
  void PostMessage(std::function<void()> job);
  // The bridge's republish of everything (a connect, Home Assistant's
  // announcement), and its catching up with what a full queue refused; each
  // waits at most once.
  void PostRepublish(bool announced);
  void PostCatchUp();
  void Work();
  std::function<void()> NextJob(std::unique_lock<std::mutex>& lock);
  void Subscribe();
  // Start's work: "" or why the settings cannot be used.
  std::string Connect();

  service::BoxControl& boxes_;
  MqttSettings settings_;
  service::ActionLog& log_;
  Clock& clock_;
  Listener listener_{*this};
  std::unique_ptr<MosquittoClient> client_;
  std::unique_ptr<ClientPublisher> publisher_;
  std::unique_ptr<MqttBridge> bridge_;
  bool listening_ = false;

  std::mutex mutex_;  // guards the queue and what follows
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::optional<std::uint64_t> republishAtMs_;  // when the waiting republish is due
  std::optional<std::uint64_t> lastRepublishMs_;
  bool catchUpWaiting_ = false;
  bool stopping_ = false;
  bool dropping_ = false;
  std::thread worker_;
};

// For `kelvousbd --forget ID`: removes the box with that id (as its
// attributes show it) from Home Assistant and from the broker: empty retained
// discovery configs and topics. Waits at most about 10 s. Returns "" or what
// failed.
std::string ForgetBox(const MqttSettings& settings, std::string_view id);

}  // namespace kelvo::mqtt
