#include "service/box_service.h"

#include <poll.h>
#include <time.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>

#include "service/box_lookup.h"

namespace kelvo::service {
namespace {

std::int64_t SystemNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// How long the device thread sleeps after answering before it reads every
// box (see GiveWayToTheAnswers): enough for the answer's thread to write it
// (a tenth of that on a busy machine), short beside the reading's purpose.
constexpr long kGiveWayUs = 1000;

// How long Start waits for the first scan: real boxes take tens of ms each;
// a library that hangs is the watchdog's to find, not the start's.
constexpr int kFirstScanWaitMs = 5000;

}  // namespace

BoxService::BoxService(SimpleIo& io, DeviceChangeSource* changes, DeviceIdentitySource* identity,
                       Clock& clock, BoxServiceOptions options)
    : io_(io),
      changes_(changes),
      identity_(identity),
      clock_(clock),
      options_(std::move(options)),
      library_(io_, identity_, options_.steadyNowNs) {
  if (!options_.wallNowMs) options_.wallNowMs = SystemNowMs;
}

BoxService::~BoxService() {
  Stop();
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

StartResult BoxService::Start() {
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd_ < 0) return StartFailure{"cannot start the device thread", std::string("eventfd: ") + std::strerror(errno)};
  std::future<void> listed = firstScanListed_.get_future();
  thread_ = std::thread([this] { Run(); });
  listed.wait_for(std::chrono::milliseconds(kFirstScanWaitMs));
  return Started{};
}

void BoxService::Stop() {
  {
    std::lock_guard lock(queueMutex_);
    stopping_ = true;
  }
  Wake();
  if (thread_.joinable()) thread_.join();
}

void BoxService::Wake() {
  if (wakeFd_ < 0) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
}

bool BoxService::Post(Task task) {
  {
    std::lock_guard lock(queueMutex_);
    if (stopping_ || !thread_.joinable()) return false;
    queue_.push_back(std::move(task));
  }
  Wake();
  return true;
}

Outcome BoxService::RunOnDevice(std::function<Outcome(BoxWorker&)> work) {
  Task task{std::move(work), {}};
  std::future<Outcome> result = task.answer.get_future();
  if (!Post(std::move(task))) return Outcome{Failure::kStopping, {}, {}};
  return result.get();
}

// One request on the device thread. Its answer goes back first, with the
// list already showing what it did (a client that lists the boxes right
// after the answer sees its own change); the listeners (the event streams,
// MQTT, the log) hear of its events after that, so that none of them
// stands between a command and its answer.
void BoxService::Serve(Task& task, BoxWorker& worker) {
  const std::uint64_t spentBefore = library_.SpentNs();
  Outcome outcome = task.work(worker);
  outcome.libraryNs = library_.SpentNs() - spentBefore;
  PublishBoxes(worker.Boxes());
  task.answer.set_value(std::move(outcome));
  DeliverHeld();
}

// Every event waits until the list shows it. A face that starts listening
// and then takes the list (the MQTT face) would otherwise lose a box that
// arrives in between: its event told before the face listened, the list
// taken before it showed the box.
void BoxService::PublishAndDeliver(BoxWorker& worker) {
  PublishBoxes(worker.Boxes());
  DeliverHeld();
}

void BoxService::DeliverHeld() {
  std::vector<BoxEvent> events;
  events.swap(heldEvents_);
  for (const BoxEvent& event : events) Deliver(event);
}

// A library that wakes on every write to its boxes (the simulated bus does)
// has been woken by the actions just made: that wake-up is taken here, so
// that it does not read every box's pins once more ahead of the next
// request. Their states were read back already; a box that arrived or left
// meanwhile is still scanned, and another program's switch in that moment
// is seen at the next poll.
void BoxService::TakeOwnWakeUps(BoxWorker& worker) {
  if (changes_ == nullptr || changes_->Descriptor() < 0) return;
  pollfd change{changes_->Descriptor(), POLLIN, 0};
  if (::poll(&change, 1, 0) <= 0) return;
  if (changes_->TakeChange() != DeviceChange::kNone) {
    worker.DeviceChanged();
    PublishAndDeliver(worker);
  }
}

// A thread woken by its answer is often put on this thread's processor,
// where it would wait behind the reading of every box that follows a
// command (a millisecond of library calls, more with real boxes) before it
// could send the answer on. So the device thread first sleeps a moment, at
// most kGiveWayUs and less when the next request comes, and reads the boxes
// then; a sleep rather than a spin, so that the processor is free.
void BoxService::GiveWayToTheAnswers() {
  pollfd wake{wakeFd_, POLLIN, 0};
  const timespec pause{0, kGiveWayUs * 1000};
  ::ppoll(&wake, 1, &pause, nullptr);
}

// The device thread. Everything that touches the library happens here.
void BoxService::Run() {
  BoxWorker worker(library_, library_.Identity(), clock_, options_.wallNowMs, options_.pollMs,
                   [this](const BoxEvent& event) { heldEvents_.push_back(event); }, options_.replyTimeouts);
  if (options_.enumerationFailing) worker.OnEnumerationFailing(options_.enumerationFailing);
  worker.Start();
  PublishAndDeliver(worker);
  firstScanListed_.set_value();
  for (;;) {
    std::deque<Task> tasks;
    bool stopping = false;
    {
      std::lock_guard lock(queueMutex_);
      tasks.swap(queue_);
      stopping = stopping_;
    }
    for (Task& task : tasks) Serve(task, worker);
    if (!tasks.empty()) {
      TakeOwnWakeUps(worker);
      GiveWayToTheAnswers();
    }
    if (stopping) break;
    worker.RunDue();
    PublishAndDeliver(worker);
    if (options_.heartbeat) options_.heartbeat();
    WaitForWork(worker.NextDueMs());
    if (changes_ != nullptr && changes_->Descriptor() >= 0) {
      pollfd change{changes_->Descriptor(), POLLIN, 0};
      if (::poll(&change, 1, 0) > 0) {
        if (changes_->TakeChange() != DeviceChange::kNone) {
          worker.DeviceChanged();
          PublishAndDeliver(worker);
        } else {
          worker.StateMayHaveChanged();  // read at the top of the loop
        }
      }
    }
  }
  worker.FinishResets();
  PublishAndDeliver(worker);
  // Requests that came in while the thread wound down get a clear answer.
  std::deque<Task> late;
  {
    std::lock_guard lock(queueMutex_);
    late.swap(queue_);
  }
  for (Task& task : late) Serve(task, worker);
}

// Sleeps until `untilMs` on the service's clock, a request, a device change
// or the next heartbeat, whichever is first.
void BoxService::WaitForWork(std::uint64_t untilMs) {
  const std::uint64_t now = clock_.NowMs();
  std::uint64_t waitMs = untilMs > now ? untilMs - now : 0;
  if (options_.heartbeat) waitMs = std::min<std::uint64_t>(waitMs, options_.heartbeatMs);
  pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {-1, POLLIN, 0}};
  nfds_t count = 1;
  if (changes_ != nullptr && changes_->Descriptor() >= 0) {
    fds[1].fd = changes_->Descriptor();
    count = 2;
  }
  const int ready = ::poll(fds, count, static_cast<int>(waitMs));
  if (ready > 0 && (fds[0].revents & POLLIN) != 0) {
    std::uint64_t drained = 0;
    [[maybe_unused]] const ssize_t read = ::read(wakeFd_, &drained, sizeof drained);
  }
}

void BoxService::Deliver(const BoxEvent& event) {
  std::lock_guard lock(listenersMutex_);
  for (BoxListener* listener : listeners_) listener->OnBoxEvent(event);
}

void BoxService::PublishBoxes(const std::vector<BoxStatus>& boxes) {
  std::lock_guard lock(boxesMutex_);
  boxes_ = boxes;
}

std::vector<BoxStatus> BoxService::List() {
  std::lock_guard lock(boxesMutex_);
  return boxes_;
}

Outcome BoxService::Find(const BoxRef& ref) {
  std::lock_guard lock(boxesMutex_);
  return LookUpBox(boxes_, ref);
}

Outcome BoxService::Switch(const BoxRef& ref, SwitchDirection direction) {
  return RunOnDevice([ref, direction](BoxWorker& worker) { return worker.Switch(ref, direction); });
}

Outcome BoxService::Reset(const BoxRef& ref, bool waitForOn) {
  if (!waitForOn) {
    return RunOnDevice([ref](BoxWorker& worker) { return worker.BeginReset(ref, nullptr); });
  }
  auto ended = std::make_shared<std::promise<Outcome>>();
  std::future<Outcome> end = ended->get_future();
  const Outcome begun = RunOnDevice([ref, ended](BoxWorker& worker) {
    return worker.BeginReset(ref, [ended](const Outcome& outcome) { ended->set_value(outcome); });
  });
  if (begun.failure != Failure::kNone) return begun;
  Outcome endedOn = end.get();
  endedOn.libraryNs = begun.libraryNs;
  return endedOn;
}

Outcome BoxService::SwitchAll(SwitchDirection direction) {
  return RunOnDevice([direction](BoxWorker& worker) { return worker.SwitchAll(direction); });
}

Outcome BoxService::SetAlias(const BoxRef& ref, std::u16string_view alias) {
  std::u16string text(alias);
  return RunOnDevice([ref, text](BoxWorker& worker) { return worker.SetAlias(ref, text); });
}

void BoxService::AddListener(BoxListener* listener) {
  std::lock_guard lock(listenersMutex_);
  listeners_.push_back(listener);
}

void BoxService::RemoveListener(BoxListener* listener) {
  std::lock_guard lock(listenersMutex_);
  std::erase(listeners_, listener);
}

}  // namespace kelvo::service
