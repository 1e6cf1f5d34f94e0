/*
 * Fans box changes out to event streams. After Start registers the hub with BoxControl, each
 * OnBoxEvent becomes one frame that Push appends to every open stream's queue under the hub's
 * mutex. A stream's Next waits on the shared condition variable, then drains its queue into one
 * string or a keep-alive, and gives nullopt once the stream is over. Stop ends every stream.
 */
#include "web/event_hub.h"

#include <algorithm>
#include <chrono>

#include <nlohmann/json.hpp>

#include "service/box_words.h"

namespace kelvo::web {
namespace {

// How long one Next() waits in real time before it looks at the clock again.
constexpr auto kWaitSlice = std::chrono::milliseconds(200);

std::string Frame(const char* name, const nlohmann::json& data) {
  // Dumped without indent, the JSON stays on one line, so one data line carries it; invalid UTF-8
  // is replaced instead of throwing.
  return std::string("event: ") + name + "\ndata: " +
         data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n\n";
}

}  // namespace

const char* EventName(service::BoxEventKind kind) {
  switch (kind) {
    case service::BoxEventKind::kArrived:
      return "arrived";
    case service::BoxEventKind::kRemoved:
      return "removed";
    case service::BoxEventKind::kDropped:
      return "dropped";
    case service::BoxEventKind::kStateChanged:
      return "state";
    case service::BoxEventKind::kAliasChanged:
      return "alias";
    case service::BoxEventKind::kResetChanged:
      break;
  }
  // The kResetChanged case breaks out to here, and so does any value outside the listed cases.
  return "reset";
}

std::optional<std::string> EventStream::Next() {
  std::unique_lock lock(hub_.mutex_);
  if (frames_.empty() && !over_) hub_.changed_.wait_for(lock, kWaitSlice);
  if (over_) return std::nullopt;
  const std::uint64_t now = hub_.clock_.NowMs();
  std::string text;
  while (!frames_.empty()) {
    text += frames_.front();
    frames_.pop_front();
  }
  // With keepAliveMs 15000 and a last write at 1000, a Next at 16000 with nothing queued sends the
  // comment; before that point it returns an empty string.
  if (text.empty() && now - lastWriteMs_ >= hub_.keepAliveMs_) text = ": keep-alive\n\n";
  if (!text.empty()) lastWriteMs_ = now;
  return text;
}

void EventStream::Close() { hub_.Remove(this); }

EventHub::EventHub(service::BoxControl& boxes, Clock& clock, int maxStreams, std::uint64_t keepAliveMs)
    : boxes_(boxes), clock_(clock), maxStreams_(maxStreams), keepAliveMs_(keepAliveMs) {}

EventHub::~EventHub() { Stop(); }

void EventHub::Start() {
  std::lock_guard lock(mutex_);
  if (started_) return;
  started_ = true;
  boxes_.AddListener(this);
}

void EventHub::Stop() {
  bool wasStarted = false;
  {
    std::lock_guard lock(mutex_);
    // A second Stop, such as the one from the destructor, sees stopped_ and skips RemoveListener.
    wasStarted = started_ && !stopped_;
    stopped_ = true;
    for (const auto& stream : streams_) stream->over_ = true;
    streams_.clear();
  }
  changed_.notify_all();
  if (wasStarted) boxes_.RemoveListener(this);
}

std::shared_ptr<EventStream> EventHub::Open() {
  std::shared_ptr<EventStream> stream(new EventStream(*this));
  {
    std::lock_guard lock(mutex_);
    if (stopped_ || static_cast<int>(streams_.size()) >= maxStreams_) return nullptr;
    stream->lastWriteMs_ = clock_.NowMs();
    streams_.push_back(stream);
  }
  // Registered first, listed second: a change between the two is queued
  // before the list and replayed after it, and every frame carries the whole
  // box, so the client ends up where the service is.
  const std::string list = "retry: 2000\n" + Frame("boxes", nlohmann::json(boxes_.List()));
  // If the stream went over in the meantime, the list is still queued, but Next returns nullopt;
  // the retry line asks the client to reconnect after 2000 ms.
  std::lock_guard lock(mutex_);
  stream->frames_.push_front(list);
  return stream;
}

void EventHub::OnBoxEvent(const service::BoxEvent& event) {
  Push(Frame(EventName(event.kind), nlohmann::json(event.box)));
}

void EventHub::Push(const std::string& frame) {
  {
    std::lock_guard lock(mutex_);
    for (const auto& stream : streams_) {
      // An overflowing stream is ended instead of losing single frames: its Next then returns
      // nullopt, and its queue is never sent.
      if (stream->frames_.size() >= kMaxQueuedFrames) {
        stream->over_ = true;
      } else {
        stream->frames_.push_back(frame);
      }
    }
    streams_.erase(std::remove_if(streams_.begin(), streams_.end(), [](const auto& s) { return s->over_; }),
                   streams_.end());
  }
  changed_.notify_all();
}

void EventHub::Remove(EventStream* stream) {
  std::lock_guard lock(mutex_);
  stream->over_ = true;
  streams_.erase(std::remove_if(streams_.begin(), streams_.end(), [stream](const auto& s) { return s.get() == stream; }),
                 streams_.end());
}

}  // namespace kelvo::web
