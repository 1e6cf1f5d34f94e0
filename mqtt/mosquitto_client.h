#pragma once
// One connection to a broker, over the libmosquitto C library, owned here:
// the library is initialised once per process, the client is made and freed
// with this object, and a network thread of its own connects, serves the
// connection and, whenever it fails or is refused, tries again after the
// jittered, growing wait of ReconnectBackoff, until Stop. (The library's own loop
// gives up for good on a TLS, DNS or authentication failure; a service
// must not.) Callbacks run on the network thread and must not block.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>

#include "base/clock.h"
#include "mqtt/credentials_file.h"
#include "mqtt/reconnect_backoff.h"

struct mosquitto;
struct mosquitto_message;

namespace kelvo::mqtt {

struct ClientOptions {
  std::string host;
  int port = 1883;
  std::string clientId;
  bool tls = false;
  std::string caFile;    // empty: the system's certificate authorities
  std::string certFile;  // client certificate, with keyFile
  std::string keyFile;
  std::optional<Credentials> credentials;
  std::string willTopic;  // empty: no last will
  std::string willPayload;
  int keepAliveSeconds = 30;
  // The largest packet the broker may send us (MQTT 5's maximum packet
  // size): the broker drops a bigger message for us instead of making us
  // take it into memory.
  std::uint32_t maximumPacketBytes = 16 * 1024;
  // Messages handed to the library that the broker has not acknowledged yet;
  // past this many Publish refuses, so that a flood of work never piles up
  // in the library's queue.
  std::size_t maxUnacknowledged = 1000;
  // Seeds the jitter of the waits between attempts; without one, a fresh
  // seed of each start.
  std::optional<std::uint64_t> reconnectSeed;
};

struct ClientEvents {
  // The broker accepted the connection (again): subscribe here.
  std::function<void()> connected;
  std::function<void(const std::string& topic, std::string payload, bool retained)> message;
  // Publish refused a message for a full queue, and the broker has since
  // acknowledged half of it: the caller may publish what it could not.
  std::function<void()> drained;
  // A line for the log: connection news and the library's errors (the
  // caller names the broker).
  std::function<void(std::string_view line)> log;
};

class MosquittoClient {
 public:
  // `clock` times the waits between attempts.
  MosquittoClient(ClientOptions options, ClientEvents events, Clock& clock);
  ~MosquittoClient();
  MosquittoClient(const MosquittoClient&) = delete;
  MosquittoClient& operator=(const MosquittoClient&) = delete;

  // Makes the client and starts the network thread. "" on success (whether
  // or not the broker is reachable), else why the options cannot be used
  // (a TLS file that cannot be read, for example).
  std::string Start();
  // Queues a message with QoS 1. False when not connected, the queue of
  // unacknowledged messages is full or the library refused it; `mid`, when
  // given, receives the message's id.
  bool Publish(const std::string& topic, const std::string& payload, bool retain, int* mid = nullptr);
  // Subscribes with QoS 1; with `othersOnly`, the broker sends none of this
  // client's own messages on it back (MQTT 5's no local). False when the
  // library refused it.
  bool Subscribe(const std::string& topic, bool othersOnly = false);
  bool IsConnected() const { return connected_; }
  // Waits, at most `timeout` of real time, for the broker to accept us;
  // true once it has.
  bool WaitUntilConnected(std::chrono::milliseconds timeout);
  // Waits, at most `timeout` of real time, for the broker's acknowledgement
  // of the QoS 1 message `mid`; true once it came.
  bool WaitForAcknowledgement(int mid, std::chrono::milliseconds timeout);
  // Disconnects (no last will: a clean goodbye) and ends the network thread.
  void Stop();

 private:
  static void OnConnect(mosquitto* client, void* self, int result);
  static void OnDisconnect(mosquitto* client, void* self, int result);
  static void OnPublish(mosquitto* client, void* self, int mid);
  static void OnMessage(mosquitto* client, void* self, const mosquitto_message* message);
  static void OnLog(mosquitto* client, void* self, int level, const char* text);
  std::string Configure();
  void Run();
  int ConnectFirst();
  void Renew();
  void WaitBeforeRetry(std::uint32_t ms);
  void AckAtOnce();
  void Log(std::string_view line) const;

  ClientOptions options_;
  ClientEvents events_;
  Clock& clock_;
  SeededRandom random_;
  mosquitto* client_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> connected_{false};
  std::atomic<bool> acceptedSinceFailure_{false};

  mutable std::mutex mutex_;  // guards what follows
  std::condition_variable changed_;
  std::deque<int> acknowledged_;  // the last acknowledged message ids
  std::set<int> unacknowledged_;  // ids published since the last connect, not acknowledged yet
  bool refusedWhileFull_ = false;
  std::string refusal_;           // the broker's reason when it refused the last attempt
};

}  // namespace kelvo::mqtt
