/*
 * Wraps a libmosquitto client that records every message it receives, for tests to wait on. The
 * constructor connects, subscribes at QoS 1, starts the library's network thread and waits up to
 * 10 s for the subscribe acknowledgement. Both callbacks run on that thread: under mutex_ they
 * append to received_ or set subscribeAcknowledged_, and then they wake arrived_. The readers take
 * the same mutex, and Clear empties the list so that a later wait sees only newer messages.
 */
#include "tests/mqtt/test_subscriber.h"

#include <mosquitto.h>

namespace kelvo::mqtt::testing {
namespace {

void InitialiseLibraryOnce() {
  static std::once_flag once;
  // mosquitto_lib_init must run before any client is made. call_once runs it a single time even
  // when subscribers are created from several threads.
  std::call_once(once, [] { mosquitto_lib_init(); });
}

}  // namespace

TestSubscriber::TestSubscriber(int port, const std::string& user, const std::string& password,
                               const std::string& filter) {
  InitialiseLibraryOnce();
  // A null id requires a clean session, which is passed as true, so the library picks a random
  // client id. `this` becomes the userdata, which is how the capture-less callbacks find this
  // object.
  client_ = mosquitto_new(nullptr, true, this);
  mosquitto_username_pw_set(client_, user.c_str(), password.c_str());
  mosquitto_message_callback_set(client_, [](mosquitto*, void* self, const mosquitto_message* message) {
    auto& subscriber = *static_cast<TestSubscriber*>(self);
    // The payload is copied by payloadlen, not up to a terminating zero byte, so payloads that
    // contain zero bytes are kept whole.
    Received received{message->topic, std::string(static_cast<const char*>(message->payload),
                                                  static_cast<std::size_t>(message->payloadlen)),
                      message->retain};
    {
      std::lock_guard lock(subscriber.mutex_);
      subscriber.received_.push_back(std::move(received));
    }
    // Waiters are woken after the lock is released, so they do not wake only to block on the mutex
    // again.
    subscriber.arrived_.notify_all();
  });
  mosquitto_subscribe_callback_set(client_, [](mosquitto*, void* self, int, int, const int*) {
    auto& subscriber = *static_cast<TestSubscriber*>(self);
    {
      std::lock_guard lock(subscriber.mutex_);
      subscriber.subscribeAcknowledged_ = true;
    }
    subscriber.arrived_.notify_all();
  });
  // Each failure returns early and leaves subscribed_ false, which Connected() reports. The
  // destructor still disconnects and destroys the client. The subscribe is queued before the loop
  // thread starts, and that thread then sends it.
  if (mosquitto_connect(client_, "127.0.0.1", port, 30) != MOSQ_ERR_SUCCESS) return;
  if (mosquitto_subscribe(client_, nullptr, filter.c_str(), 1) != MOSQ_ERR_SUCCESS) return;
  if (mosquitto_loop_start(client_) != MOSQ_ERR_SUCCESS) return;
  std::unique_lock lock(mutex_);
  // wait_for with a predicate returns the predicate's value, so a timeout yields false.
  subscribed_ = arrived_.wait_for(lock, std::chrono::seconds(10), [this] { return subscribeAcknowledged_; });
}

TestSubscriber::~TestSubscriber() {
  // After the disconnect the loop ends by itself; cancelling its thread
  // instead could leave a message it was reading allocated.
  mosquitto_disconnect(client_);
  // A false force waits for the loop thread to finish instead of cancelling it.
  mosquitto_loop_stop(client_, false);
  mosquitto_destroy(client_);
}

std::optional<Received> TestSubscriber::WaitFor(const std::string& topic,
                                                const std::function<bool(const Received&)>& accept,
                                                std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  std::optional<Received> found;
  // Each wakeup rescans the whole list, so a message that arrived before the call also counts. The
  // first match in arrival order is returned, or nothing on timeout. `accept` runs with mutex_
  // held, so it must not call other members of this subscriber.
  arrived_.wait_for(lock, limit, [&] {
    for (const Received& received : received_) {
      if (received.topic == topic && accept(received)) {
        found = received;
        return true;
      }
    }
    return false;
  });
  return found;
}

bool TestSubscriber::WaitForPayload(const std::string& topic, const std::string& payload,
                                    std::chrono::milliseconds limit) {
  return WaitFor(topic, [&](const Received& received) { return received.payload == payload; }, limit)
      .has_value();
}

// Returns copies of the messages on exactly this topic, in arrival order, taken under the lock so
// the callback cannot change the list mid-scan.
std::vector<Received> TestSubscriber::On(const std::string& topic) {
  std::lock_guard lock(mutex_);
  std::vector<Received> found;
  for (const Received& received : received_) {
    if (received.topic == topic) found.push_back(received);
  }
  return found;
}

std::vector<Received> TestSubscriber::All() {
  std::lock_guard lock(mutex_);
  return received_;
}

void TestSubscriber::Clear() {
  // Only the messages are dropped; the subscription and subscribeAcknowledged_ stay as they are.
  std::lock_guard lock(mutex_);
  received_.clear();
}

}  // namespace kelvo::mqtt::testing
