// A request's answer from the device thread: the time its own library
// calls took (not the reading of every box that follows a command), the
// list already showing what it did, and the listeners told after it, so
// that a slow one (a stalled journal) does not hold the answer up.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "service/box_service.h"
#include "testing/start_result.h"
#include "tests/service/service_fixture.h"

namespace kelvo::service {
namespace {

// Every call on the stopwatch bus adds exactly this many nanoseconds, so a measured time divided
// by it is a call count: seven calls read back as 7000 ns.
constexpr std::uint64_t kNsPerCall = 1000;

// A library whose every call takes kNsPerCall on the stopwatch it keeps.
class StopwatchBus final : public SimpleIo {
 public:
  // Forwards each call to the fake boxes unchanged and only counts it; the wrapper keeps a
  // reference, so the inner library must outlive it.
  explicit StopwatchBus(SimpleIo& inner) : inner_(inner) {}
  // Handed to the service as its steady clock, so that clock moves only when a library call is
  // made, and waiting or thread switches add nothing.
  std::uint64_t NowNs() const { return ns_.load(); }

  std::int32_t InitMCP2200(std::int32_t v, std::int32_t p) override { return Tick(inner_.InitMCP2200(v, p)); }
  std::int32_t IsConnected() override { return Tick(inner_.IsConnected()); }
  std::int32_t GetNoOfDevices() override { return Tick(inner_.GetNoOfDevices()); }
  std::int32_t SelectDevice(DeviceIndex i) override { return Tick(inner_.SelectDevice(i)); }
  std::int32_t GetSelectedDevice() override { return Tick(inner_.GetSelectedDevice()); }
  std::int32_t ReadEEPROM(std::int32_t a) override { return Tick(inner_.ReadEEPROM(a)); }
  std::int32_t WriteEEPROM(std::int32_t a, std::int32_t v) override { return Tick(inner_.WriteEEPROM(a, v)); }
  std::int32_t SetPin(std::int32_t p) override { return Tick(inner_.SetPin(p)); }
  std::int32_t ClearPin(std::int32_t p) override { return Tick(inner_.ClearPin(p)); }
  std::int32_t ReadPinValue(std::int32_t p) override { return Tick(inner_.ReadPinValue(p)); }
  std::uint8_t ConfigureMCP2200(std::uint8_t m, std::int32_t b, std::int32_t r, std::int32_t t, bool f, bool u,
                                bool s, bool i) override {
    return Tick(inner_.ConfigureMCP2200(m, b, r, t, f, u, s, i));
  }

 private:
  // Ticks after the inner call has returned its result; the counter is atomic, so NowNs may be
  // read while calls are being made.
  template <typename T>
  T Tick(T result) {
    ns_ += kNsPerCall;
    return result;
  }
  SimpleIo& inner_;
  std::atomic<std::uint64_t> ns_{0};
};

// Holds back every state event, when armed, until released (at most 10 s).
class HeldListener final : public BoxListener {
 public:
  void Arm() {
    std::lock_guard lock(mutex_);
    armed_ = true;
  }
  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  // Only state changes are held and counted, and other kinds return at once. wait_for drops the
  // lock while waiting, so Release can take it. After the 10 s bound the event is counted anyway.
  void OnBoxEvent(const BoxEvent& event) override {
    std::unique_lock lock(mutex_);
    if (event.kind != BoxEventKind::kStateChanged) return;
    if (armed_) changed_.wait_for(lock, std::chrono::seconds(10), [this] { return released_; });
    ++stateEvents_;
    changed_.notify_all();
  }
  // Returns false if fewer than count state events were counted within 5 s.
  bool WaitForStateEvents(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(5), [&] { return stateEvents_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool armed_ = false;
  bool released_ = false;
  int stateEvents_ = 0;
};

// Member order matters: boxes and bus are built before the service that uses them, and Options
// runs inside the service's initializer, reading the bus that is already built.
struct ServiceOverStopwatch {
  testing::FakeBoxes boxes;
  StopwatchBus bus{boxes};
  VirtualClock clock;  // no poll falls due: only actions and the reading after each touch the boxes
  HeldListener listener;
  BoxService service{bus, nullptr, nullptr, clock, Options()};

  BoxServiceOptions Options() {
    BoxServiceOptions options;
    options.steadyNowNs = [this] { return bus.NowNs(); };
    return options;
  }
  ServiceOverStopwatch() {
    // Three boxes, so the first scan is complete once the list holds three entries.
    boxes.boxes = {WorkerFixture::Box(u"a"), WorkerFixture::Box(u"b"), WorkerFixture::Box(u"c")};
    service.AddListener(&listener);
  }
  // Releases the listener before stopping, so an event still held on the device thread cannot keep
  // Stop waiting up to its 10 s bound.
  ~ServiceOverStopwatch() {
    listener.Release();
    service.Stop();
    service.RemoveListener(&listener);
  }
  void StartAndWaitForTheFirstScan() {
    ASSERT_EQ(kelvo::testing::FailureOf(service.Start()), "");
    // Polls at most 500 times at 10 ms, about 5 s, then lets the assertion report a scan that
    // never finished.
    for (int i = 0; i < 500 && service.List().size() < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(service.List().size(), 3u) << "the first scan";
  }
};

// How many library calls the worker makes for `action` on the same boxes.
template <typename Action>
std::size_t CallsOf(Action action) {
  // A bare worker on its own fixture with the same three boxes; counting only the calls after
  // Start leaves out the first scan and gives the calls the action itself makes.
  WorkerFixture f;
  f.boxes.boxes = {WorkerFixture::Box(u"a"), WorkerFixture::Box(u"b"), WorkerFixture::Box(u"c")};
  f.worker.Start();
  const std::size_t before = f.io.Calls().size();
  action(f.worker);
  return f.io.Calls().size() - before;
}

TEST(BoxServiceAnswer, TellsTheTimeOfTheActionsOwnLibraryCallsOnly) {
  struct Case {
    const char* what;
    std::function<Outcome(BoxControl&)> asked;
    std::function<void(BoxWorker&)> made;
  };
  // Each case pairs a service request with the worker call it comes down to; a reset is measured
  // at its beginning, with no callback for its end.
  const Case cases[] = {
      {"switch", [](BoxControl& c) { return c.Switch(Named(u"b"), SwitchDirection::kOn); },
       [](BoxWorker& w) { w.Switch(Named(u"b"), SwitchDirection::kOn); }},
      {"reset begun", [](BoxControl& c) { return c.Reset(Named(u"c"), false); },
       [](BoxWorker& w) { w.BeginReset(Named(u"c"), nullptr); }},
      {"alias", [](BoxControl& c) { return c.SetAlias(Named(u"a"), u"neu"); },
       [](BoxWorker& w) { w.SetAlias(Named(u"a"), u"neu"); }},
  };
  for (const Case& c : cases) {
    ServiceOverStopwatch f;
    f.StartAndWaitForTheFirstScan();
    const std::size_t calls = CallsOf(c.made);
    ASSERT_GT(calls, 4u) << c.what;
    const Outcome outcome = c.asked(f.service);
    ASSERT_EQ(outcome.failure, Failure::kNone) << c.what;
    // Exact equality: the reading of all three boxes after the command also ticks the stopwatch,
    // so an answer that included it would exceed calls times 1000.
    EXPECT_EQ(outcome.libraryNs, calls * kNsPerCall) << c.what;
  }
  ServiceOverStopwatch f;
  f.StartAndWaitForTheFirstScan();
  // Find makes no library call, so its time is zero.
  EXPECT_EQ(f.service.Find(Named(u"a")).libraryNs, 0u) << "answered from the last reading";
}

TEST(BoxServiceAnswer, ComesBeforeTheListenersHearOfItWithTheListAlreadyShowingIt) {
  ServiceOverStopwatch f;
  f.StartAndWaitForTheFirstScan();
  // From here each state event blocks the device thread's listener call until Release.
  f.listener.Arm();
  auto answer = std::async(std::launch::async, [&] { return f.service.Switch(Named(u"b"), SwitchDirection::kOn); });
  // The listener is held until Release below, so an answer ready here was sent while the listener
  // had not yet returned.
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(5)), std::future_status::ready)
      << "a listener that is still busy holds the answer up";
  const Outcome outcome = answer.get();
  ASSERT_EQ(outcome.failure, Failure::kNone);
  EXPECT_EQ(outcome.boxes.front().state, PowerState::kOn);
  EXPECT_EQ(f.service.List().at(1).state, PowerState::kOn) << "the list already shows the switch";
  f.listener.Release();
  // Release lets the held event through, showing it was only delayed, not dropped.
  EXPECT_TRUE(f.listener.WaitForStateEvents(1)) << "the listener still hears of it";
}

// Reads the list whenever it hears of a change: what a face sees that
// starts listening and then takes the list.
class ListReadingListener final : public BoxListener {
 public:
  explicit ListReadingListener(BoxControl& boxes) : boxes_(boxes) {}
  // Reads the list inside the callback, before recording, and counts the event as shown only if
  // some listed box has the event's alias and state.
  void OnBoxEvent(const BoxEvent& event) override {
    bool shown = false;
    for (const BoxStatus& box : boxes_.List()) {
      shown = shown || (box.alias == event.box.alias && box.state == event.box.state);
    }
    // The lock guards only the two vectors; List is called without it.
    std::lock_guard lock(mutex_);
    (shown ? shown_ : missing_).push_back(event.box.alias);
  }
  std::vector<std::u16string> Shown() {
    std::lock_guard lock(mutex_);
    return shown_;
  }
  std::vector<std::u16string> Missing() {
    std::lock_guard lock(mutex_);
    return missing_;
  }

 private:
  BoxControl& boxes_;
  std::mutex mutex_;
  std::vector<std::u16string> shown_;
  std::vector<std::u16string> missing_;
};

TEST(BoxServiceEvents, ComeOnlyOnceTheListShowsThemFromTheFirstScanOn) {
  testing::FakeBoxes boxes;
  boxes.boxes = {WorkerFixture::Box(u"a"), WorkerFixture::Box(u"b")};
  VirtualClock clock;
  // The fake boxes serve directly as the library here, with default options and no stopwatch.
  BoxService service{boxes, nullptr, nullptr, clock, BoxServiceOptions{}};
  ListReadingListener listener(service);
  service.AddListener(&listener);
  ASSERT_EQ(kelvo::testing::FailureOf(service.Start()), "");
  // Waits for two events, the arrivals of a and b from the first scan, before switching.
  for (int i = 0; i < 500 && listener.Shown().size() + listener.Missing().size() < 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(service.Switch(Named(u"b"), SwitchDirection::kOn).failure, Failure::kNone);
  for (int i = 0; i < 500 && listener.Shown().size() + listener.Missing().size() < 3; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Stopping before reading the results and removing the listener means no event arrives
  // meanwhile.
  service.Stop();
  service.RemoveListener(&listener);
  // b appears twice: once as it arrived, once when switched on.
  EXPECT_EQ(listener.Shown(), (std::vector<std::u16string>{u"a", u"b", u"b"})) << "both arrivals and the switch";
  EXPECT_TRUE(listener.Missing().empty()) << "a change told before the list showed it";
}

}  // namespace
}  // namespace kelvo::service
