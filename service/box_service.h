#pragma once
// The boxes as the network faces see them: BoxControl over one device thread
// that owns the access library and its selected device. Requests from any
// thread are queued to it and wait for their outcome; between requests the
// thread polls the boxes, ends resets when they are due and scans when the
// library announces a device change.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "device/device_change_source.h"
#include "device/device_identity_source.h"
#include "device/reply_timeout_control.h"
#include "device/simple_io.h"
#include "service/box_control.h"
#include "service/box_worker.h"
#include "service/face.h"
#include "service/timed_library.h"

namespace kelvo::service {

struct BoxServiceOptions {
  std::uint32_t pollMs = kDefaultPollMs;
  // Called from the device thread at least every `heartbeatMs` while it is
  // healthy (the watchdog): a library call that hangs stops it.
  std::function<void()> heartbeat;
  std::uint32_t heartbeatMs = 1000;
  std::function<std::int64_t()> wallNowMs;  // Unix time in ms; the system's when empty
  SteadyNanoseconds steadyNowNs;            // times the library calls; the system's steady clock when empty
  // Called from the device thread when the library starts failing to
  // enumerate (true; the list is kept) and when it enumerates again (false).
  std::function<void(bool failing)> enumerationFailing;
  // The library's reply-time extension, for the boxes that stopped
  // answering (service/failing_boxes.h); null when it has none.
  ReplyTimeoutControl* replyTimeouts = nullptr;
};

class BoxService final : public BoxControl, public Face {
 public:
  // `changes` and `identity` may be null (a library without them).
  BoxService(SimpleIo& io, DeviceChangeSource* changes, DeviceIdentitySource* identity,
             Clock& clock, BoxServiceOptions options);
  ~BoxService() override;

  // Starts the device thread and waits until its first scan is listed (at
  // most 5 s), so that a face started next never answers from an empty list
  // the boxes are only missing from for a moment. Fails when the thread's
  // wake-up cannot be made.
  StartResult Start() override;
  // Refuses new requests, waits out resets under way (so no box stays off),
  // and ends the device thread.
  void Stop() override;

  std::vector<BoxStatus> List() override;
  Outcome Find(const BoxRef& ref) override;
  Outcome Switch(const BoxRef& ref, SwitchDirection direction) override;
  Outcome Reset(const BoxRef& ref, bool waitForOn) override;
  Outcome SwitchAll(SwitchDirection direction) override;
  Outcome SetAlias(const BoxRef& ref, std::u16string_view alias) override;
  void AddListener(BoxListener* listener) override;
  void RemoveListener(BoxListener* listener) override;

 private:
  struct Task {
    std::function<Outcome(BoxWorker&)> work;
    std::promise<Outcome> answer;
  };
  // Runs `work` on the device thread and waits for its outcome.
  Outcome RunOnDevice(std::function<Outcome(BoxWorker&)> work);
  bool Post(Task task);
  void Run();
  void Serve(Task& task, BoxWorker& worker);
  void PublishAndDeliver(BoxWorker& worker);
  void DeliverHeld();
  void WaitForWork(std::uint64_t untilMs);
  void TakeOwnWakeUps(BoxWorker& worker);
  void GiveWayToTheAnswers();
  void Wake();
  void Deliver(const BoxEvent& event);
  void PublishBoxes(const std::vector<BoxStatus>& boxes);

  SimpleIo& io_;
  DeviceChangeSource* changes_;
  DeviceIdentitySource* identity_;
  Clock& clock_;
  BoxServiceOptions options_;
  TimedLibrary library_;  // io_ and identity_ as the device thread calls them
  int wakeFd_ = -1;
  std::thread thread_;
  std::promise<void> firstScanListed_;

  std::mutex queueMutex_;
  std::deque<Task> queue_;
  bool stopping_ = false;

  std::mutex boxesMutex_;
  std::vector<BoxStatus> boxes_;  // as the device thread last saw them

  // Device thread only: events wait here until the list shows them, and a
  // request's events until its answer is handed back.
  std::vector<BoxEvent> heldEvents_;

  std::mutex listenersMutex_;
  std::vector<BoxListener*> listeners_;
};

}  // namespace kelvo::service
