#pragma once
// The tests' own MQTT client: subscribes to everything ("#") and keeps every
// message with its retain flag, for waiting on what the face published.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct mosquitto;

namespace kelvo::mqtt::testing {

struct Received {
  std::string topic;
  std::string payload;
  bool retained = false;
};

class TestSubscriber {
 public:
  // Connects to 127.0.0.1:`port` with the user and password and subscribes
  // to `filter`; Connected() tells whether that worked within 10 s.
  TestSubscriber(int port, const std::string& user, const std::string& password,
                 const std::string& filter = "#");
  ~TestSubscriber();
  bool Connected() const { return subscribed_; }

  // Waits at most `limit` for a message on `topic` that `accept` takes;
  // returns the first such message kept since the last Clear.
  std::optional<Received> WaitFor(const std::string& topic,
                                  const std::function<bool(const Received&)>& accept,
                                  std::chrono::milliseconds limit = std::chrono::seconds(10));
  // Waits for `payload` on `topic`.
  bool WaitForPayload(const std::string& topic, const std::string& payload,
                      std::chrono::milliseconds limit = std::chrono::seconds(10));
  std::vector<Received> On(const std::string& topic);
  std::vector<Received> All();
  void Clear();

 private:
  mosquitto* client_ = nullptr;
  bool subscribed_ = false;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Received> received_;
  bool subscribeAcknowledged_ = false;
};

}  // namespace kelvo::mqtt::testing
