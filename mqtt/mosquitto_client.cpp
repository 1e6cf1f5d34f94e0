#include "mqtt/mosquitto_client.h"

#include <mosquitto.h>
#include <mqtt_protocol.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>


namespace kelvo::mqtt {
namespace {

constexpr std::size_t kRememberedAcknowledgements = 256;
constexpr std::uint32_t kStopCheckMs = 100;
constexpr int kLoopTimeoutMs = 100;

void InitialiseLibraryOnce() {
  static std::once_flag once;
  std::call_once(once, [] { mosquitto_lib_init(); });
}

// An encrypted client key has no one to type its pass phrase: refuse at
// once rather than let OpenSSL ask on the terminal.
int NoPassPhrase(char*, int, int, void*) { return 0; }

std::string LibraryError(int result, int savedErrno) {
  if (result == MOSQ_ERR_ERRNO) return std::strerror(savedErrno);
  return mosquitto_strerror(result);
}

// "1.250" for 1250 ms.
std::string SecondsText(std::uint32_t ms) {
  std::string fraction = std::to_string(ms % 1000);
  fraction.insert(0, 3 - fraction.size(), '0');
  return std::to_string(ms / 1000) + "." + fraction;
}

}  // namespace

MosquittoClient::MosquittoClient(ClientOptions options, ClientEvents events, Clock& clock)
    : options_(std::move(options)),
      events_(std::move(events)),
      clock_(clock),
      random_(options_.reconnectSeed.value_or(FreshSeed())) {}

MosquittoClient::~MosquittoClient() {
  Stop();
  if (client_ != nullptr) mosquitto_destroy(client_);
}

void MosquittoClient::Log(std::string_view line) const {
  if (events_.log) events_.log(line);
}

std::string MosquittoClient::Start() {
  InitialiseLibraryOnce();
  client_ = mosquitto_new(options_.clientId.c_str(), true, this);
  if (client_ == nullptr) return "cannot make an MQTT client: " + std::string(std::strerror(errno));
  if (std::string why = Configure(); !why.empty()) return why;
  thread_ = std::thread([this] { Run(); });
  return {};
}

std::string MosquittoClient::Configure() {
  mosquitto_threaded_set(client_, true);
  // MQTT 5, for the maximum packet size the connect asks for.
  mosquitto_int_option(client_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
  mosquitto_int_option(client_, MOSQ_OPT_TCP_NODELAY, 1);
  if (!options_.willTopic.empty() &&
      mosquitto_will_set(client_, options_.willTopic.c_str(), static_cast<int>(options_.willPayload.size()),
                         options_.willPayload.data(), 1, true) != MOSQ_ERR_SUCCESS) {
    return "the MQTT last will on " + options_.willTopic + " cannot be set: check --mqtt-base";
  }
  if (options_.credentials &&
      mosquitto_username_pw_set(client_, options_.credentials->user.c_str(),
                                options_.credentials->password.c_str()) != MOSQ_ERR_SUCCESS) {
    return "the MQTT user and password cannot be used: check the credentials file";
  }
  if (options_.tls) {
    const char* caFile = options_.caFile.empty() ? nullptr : options_.caFile.c_str();
    const char* caPath = nullptr;
    if (caFile == nullptr) {
      mosquitto_int_option(client_, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
      caPath = "/etc/ssl/certs";
    }
    const char* certFile = options_.certFile.empty() ? nullptr : options_.certFile.c_str();
    const char* keyFile = options_.keyFile.empty() ? nullptr : options_.keyFile.c_str();
    const int result = mosquitto_tls_set(client_, caFile, caPath, certFile, keyFile, NoPassPhrase);
    if (result != MOSQ_ERR_SUCCESS) {
      return "the MQTT TLS files cannot be used (CA " + (caFile ? options_.caFile : std::string("system")) +
             (certFile ? ", certificate " + options_.certFile + ", key " + options_.keyFile : std::string()) +
             "): " + mosquitto_strerror(result) +
             "; check that they exist and are readable, and give --mqtt-cert and --mqtt-key together";
    }
  }
  mosquitto_connect_callback_set(client_, OnConnect);
  mosquitto_disconnect_callback_set(client_, OnDisconnect);
  mosquitto_publish_callback_set(client_, OnPublish);
  mosquitto_message_callback_set(client_, OnMessage);
  mosquitto_log_callback_set(client_, OnLog);
  return {};
}

// The network thread: connect, serve the connection until it fails, wait,
// and again, until Stop.
void MosquittoClient::Run() {
  ReconnectBackoff backoff(random_);
  bool fresh = true;  // the client has not tried to connect since it was made
  while (!stopping_) {
    errno = 0;
    int result = fresh ? ConnectFirst() : mosquitto_reconnect_async(client_);
    fresh = false;
    while (result == MOSQ_ERR_SUCCESS && !stopping_) {
      AckAtOnce();
      result = mosquitto_loop(client_, kLoopTimeoutMs, 1);
    }
    const int savedErrno = errno;
    if (stopping_) break;
    const bool wasAccepted = acceptedSinceFailure_.exchange(false);
    connected_ = false;
    if (wasAccepted) {
      backoff.Lost();
      Renew();
      fresh = true;
    }
    std::string reason;
    {
      std::lock_guard lock(mutex_);
      reason.swap(refusal_);
    }
    if (reason.empty()) reason = LibraryError(result, savedErrno);
    const std::uint32_t delayMs = backoff.Next();
    Log(std::string(wasAccepted ? "lost the broker (" : "cannot connect to the broker (") + reason +
        "); trying again in " + SecondsText(delayMs) + " s");
    WaitBeforeRetry(delayMs);
  }
  connected_ = false;
}

// A session that was lost leaves its unacknowledged messages in the
// library, which sends them again after the next connect, possibly after
// the newer ones the caller publishes then: a state from before the loss
// would be the broker's last word. So the client starts over, empty.
void MosquittoClient::Renew() {
  std::lock_guard lock(mutex_);
  if (mosquitto_reinitialise(client_, options_.clientId.c_str(), true, this) != MOSQ_ERR_SUCCESS) return;
  if (std::string why = Configure(); !why.empty()) Log(why);
}

// The first attempt carries the connect's properties, which the library
// keeps for every attempt after it (mosquitto_reconnect_async). It is the one
// attempt that waits for the TCP connection in the call.
int MosquittoClient::ConnectFirst() {
  mosquitto_property* properties = nullptr;
  int result = mosquitto_property_add_int32(&properties, MQTT_PROP_MAXIMUM_PACKET_SIZE,
                                            options_.maximumPacketBytes);
  if (result == MOSQ_ERR_SUCCESS) {
    result = mosquitto_connect_bind_v5(client_, options_.host.c_str(), options_.port, options_.keepAliveSeconds,
                                       nullptr, properties);
  }
  mosquitto_property_free_all(&properties);
  return result;
}

// A broker that leaves Nagle's algorithm on (mosquitto's default) holds a
// small message to us until we acknowledge its last one, which the kernel
// delays by up to 40 ms: a command would wait for that. So every segment is
// acknowledged at once (the kernel clears the flag again now and then, hence
// before every turn of the loop).
void MosquittoClient::AckAtOnce() {
  const int socket = mosquitto_socket(client_);
  if (socket < 0) return;
  const int one = 1;
  ::setsockopt(socket, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
}

void MosquittoClient::WaitBeforeRetry(std::uint32_t ms) {
  while (ms > 0 && !stopping_) {
    const std::uint32_t step = std::min(ms, kStopCheckMs);
    clock_.Sleep(step);
    ms -= step;
  }
}

bool MosquittoClient::Publish(const std::string& topic, const std::string& payload, bool retain, int* mid) {
  // Held across the call, so that the acknowledgement of this very message
  // (on the network thread) finds its id already counted, and the client is
  // not renewed under it.
  std::lock_guard lock(mutex_);
  if (client_ == nullptr || !connected_) return false;
  if (unacknowledged_.size() >= options_.maxUnacknowledged) {
    refusedWhileFull_ = true;
    return false;
  }
  int published = 0;
  if (mosquitto_publish(client_, &published, topic.c_str(), static_cast<int>(payload.size()), payload.data(), 1,
                        retain) != MOSQ_ERR_SUCCESS) {
    return false;
  }
  unacknowledged_.insert(published);
  if (mid != nullptr) *mid = published;
  return true;
}

bool MosquittoClient::Subscribe(const std::string& topic, bool othersOnly) {
  if (client_ == nullptr) return false;
  return mosquitto_subscribe_v5(client_, nullptr, topic.c_str(), 1, othersOnly ? MQTT_SUB_OPT_NO_LOCAL : 0,
                                nullptr) == MOSQ_ERR_SUCCESS;
}

bool MosquittoClient::WaitUntilConnected(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [this] { return connected_.load(); });
}

bool MosquittoClient::WaitForAcknowledgement(int mid, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] {
    return std::find(acknowledged_.begin(), acknowledged_.end(), mid) != acknowledged_.end();
  });
}

void MosquittoClient::Stop() {
  if (!thread_.joinable()) return;
  stopping_ = true;
  {
    std::lock_guard lock(mutex_);
    mosquitto_disconnect(client_);
  }
  thread_.join();
  connected_ = false;
}

void MosquittoClient::OnConnect(mosquitto*, void* self, int result) {
  auto& client = *static_cast<MosquittoClient*>(self);
  if (result != 0) {
    // MQTT 5's reason codes (a broker of 3.1.1 answers with its own, which
    // the library maps onto them).
    std::string reason = mosquitto_reason_string(result);
    if (result == MQTT_RC_BAD_USERNAME_OR_PASSWORD || result == MQTT_RC_NOT_AUTHORIZED) {
      reason += "; check the user and password in the --mqtt-credentials file";
    }
    client.Log("the broker refused the connection: " + reason);
    std::lock_guard lock(client.mutex_);
    client.refusal_ = "refused: " + reason;
    return;
  }
  {
    std::lock_guard lock(client.mutex_);
    client.connected_ = true;
    client.acceptedSinceFailure_ = true;
    // A new session: what the last one left unacknowledged is published
    // again by the caller, whose count starts over.
    client.unacknowledged_.clear();
    client.refusedWhileFull_ = false;
  }
  client.changed_.notify_all();
  client.Log("connected to the broker");
  if (client.events_.connected) client.events_.connected();
}

void MosquittoClient::OnDisconnect(mosquitto*, void* self, int) {
  static_cast<MosquittoClient*>(self)->connected_ = false;
}

void MosquittoClient::OnPublish(mosquitto*, void* self, int mid) {
  auto& client = *static_cast<MosquittoClient*>(self);
  bool drained = false;
  {
    std::lock_guard lock(client.mutex_);
    client.acknowledged_.push_back(mid);
    if (client.acknowledged_.size() > kRememberedAcknowledgements) client.acknowledged_.pop_front();
    client.unacknowledged_.erase(mid);
    if (client.refusedWhileFull_ && client.unacknowledged_.size() <= client.options_.maxUnacknowledged / 2) {
      client.refusedWhileFull_ = false;
      drained = true;
    }
  }
  client.changed_.notify_all();
  if (drained && client.events_.drained) client.events_.drained();
}

void MosquittoClient::OnMessage(mosquitto*, void* self, const mosquitto_message* message) {
  auto& client = *static_cast<MosquittoClient*>(self);
  if (!client.events_.message || message->topic == nullptr) return;
  std::string payload;
  if (message->payload != nullptr && message->payloadlen > 0) {
    payload.assign(static_cast<const char*>(message->payload), static_cast<std::size_t>(message->payloadlen));
  }
  client.events_.message(message->topic, std::move(payload), message->retain);
}

void MosquittoClient::OnLog(mosquitto*, void* self, int level, const char* text) {
  if ((level & (MOSQ_LOG_ERR | MOSQ_LOG_WARNING)) == 0 || text == nullptr) return;
  static_cast<MosquittoClient*>(self)->Log(text);
}

}  // namespace kelvo::mqtt
