#pragma once
// Server-sent events: every change the service announces, to every open
// stream, as frames ("event: state\ndata: {box}\n\n"). A new stream starts
// with the full list ("boxes"). The device thread only queues a frame; each
// stream's own server thread writes it, and a stream that falls too far
// behind is ended (its client reconnects and gets the list again).
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "service/box_control.h"

namespace kelvo::web {

// The event name of a change: arrived, removed, dropped, state, alias, reset.
const char* EventName(service::BoxEventKind kind);

class EventHub;

class EventStream {
 public:
  // The next text to write: frames, a keep-alive comment after
  // `keepAliveMs` on the clock without one, or "" when a short real-time
  // wait brought nothing. nullopt once the stream is over (hub stopped,
  // client too slow).
  std::optional<std::string> Next();
  // Unregisters the stream (its connection ended).
  void Close();

 private:
  friend class EventHub;
  explicit EventStream(EventHub& hub) : hub_(hub) {}
  EventHub& hub_;
  std::deque<std::string> frames_;  // guarded by the hub's mutex
  bool over_ = false;
  std::uint64_t lastWriteMs_ = 0;
};

class EventHub final : public service::BoxListener {
 public:
  static constexpr std::size_t kMaxQueuedFrames = 256;

  EventHub(service::BoxControl& boxes, Clock& clock, int maxStreams, std::uint64_t keepAliveMs);
  ~EventHub() override;

  // Registers with the boxes: from now on changes are queued.
  void Start();
  // Ends every stream and takes no new ones.
  void Stop();
  // A new stream, starting with the list of boxes; nullptr when
  // `maxStreams` are open or the hub is stopped.
  std::shared_ptr<EventStream> Open();

  void OnBoxEvent(const service::BoxEvent& event) override;

 private:
  friend class EventStream;
  void Push(const std::string& frame);
  void Remove(EventStream* stream);

  service::BoxControl& boxes_;
  Clock& clock_;
  int maxStreams_;
  std::uint64_t keepAliveMs_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::shared_ptr<EventStream>> streams_;
  bool started_ = false;
  bool stopped_ = false;
};

}  // namespace kelvo::web
