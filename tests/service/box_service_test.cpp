// The device thread over a library whose hot-plug descriptor wakes on every
// write to its boxes, as the simulated bus's does: the service's own
// switches do not have every box read again, and another program's write
// does, at once.
#include "service/box_service.h"

#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testing/forwarding_simple_io.h"
#include "testing/start_result.h"
#include "tests/service/service_fixture.h"

namespace kelvo::service {
namespace {

// Wakes an eventfd on every pin write, as a write to the bus file wakes the
// simulated library's descriptor, and records the pin calls (thread-safe).
class WakingBus final : public testing::ForwardingSimpleIo, public DeviceChangeSource {
 public:
  explicit WakingBus(SimpleIo& inner) : ForwardingSimpleIo(inner), fd_(eventfd(0, EFD_NONBLOCK)) {}
  ~WakingBus() override { close(fd_); }

  std::int32_t SetPin(std::int32_t pin) override { return Wrote("SetPin", ForwardingSimpleIo::SetPin(pin)); }
  std::int32_t ClearPin(std::int32_t pin) override { return Wrote("ClearPin", ForwardingSimpleIo::ClearPin(pin)); }
  std::int32_t ReadPinValue(std::int32_t pin) override {
    Record("ReadPinValue");
    return ForwardingSimpleIo::ReadPinValue(pin);
  }
  int Descriptor() override { return fd_; }
  DeviceChange TakeChange() override {
    std::uint64_t count = 0;
    (void)!read(fd_, &count, sizeof count);
    return DeviceChange::kNone;
  }
  // Another program writes the bus.
  void WakeAsAnotherProgram() {
    const std::uint64_t one = 1;
    (void)!write(fd_, &one, sizeof one);
  }
  std::vector<std::string> Calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  void ClearCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
  }

 private:
  std::int32_t Wrote(const char* name, std::int32_t result) {
    Record(name);
    WakeAsAnotherProgram();
    return result;
  }
  void Record(const char* name) {
    std::lock_guard lock(mutex_);
    calls_.emplace_back(name);
  }
  int fd_;
  std::mutex mutex_;
  std::vector<std::string> calls_;
};

class StateChanges final : public BoxListener {
 public:
  void OnBoxEvent(const BoxEvent& event) override {
    if (event.kind != BoxEventKind::kStateChanged) return;
    std::lock_guard lock(mutex_);
    changes_.push_back(event.box.alias);
    changed_.notify_all();
  }
  bool WaitFor(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(5), [&] { return changes_.size() >= count; });
  }
  std::vector<std::u16string> Changes() {
    std::lock_guard lock(mutex_);
    return changes_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::u16string> changes_;
};

int Count(const std::vector<std::string>& calls, const std::string& name) {
  int count = 0;
  for (const std::string& call : calls) count += call == name ? 1 : 0;
  return count;
}

struct ServiceOverWakingBus {
  testing::FakeBoxes boxes;
  WakingBus bus{boxes};
  VirtualClock clock;  // no poll ever falls due: every reading comes from an action or a wake-up
  StateChanges listener;
  BoxService service{bus, &bus, nullptr, clock, BoxServiceOptions{}};

  ServiceOverWakingBus() {
    boxes.boxes = {WorkerFixture::Box(u"a"), WorkerFixture::Box(u"b"), WorkerFixture::Box(u"c")};
    service.AddListener(&listener);
  }
  ~ServiceOverWakingBus() {
    service.Stop();
    service.RemoveListener(&listener);
  }
  void StartAndWaitForTheFirstScan() {
    ASSERT_EQ(kelvo::testing::FailureOf(service.Start()), "");
    for (int i = 0; i < 500 && service.List().size() < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(service.List().size(), 3u) << "the first scan";
  }
};

TEST(BoxService, ItsOwnWritesWakingTheLibraryHaveNoBoxReadAgain) {
  ServiceOverWakingBus f;
  f.StartAndWaitForTheFirstScan();
  f.bus.ClearCalls();
  for (const auto direction : {SwitchDirection::kOn, SwitchDirection::kOff, SwitchDirection::kOn}) {
    ASSERT_EQ(f.service.Switch(Named(u"a"), direction).failure, Failure::kNone);
  }
  f.service.Stop();  // the device thread has done all it was going to do
  const std::vector<std::string> calls = f.bus.Calls();
  // Each switch writes two pins and reads the two back, and every box is
  // read once after each command; its own writes' wake-ups add no reading.
  EXPECT_EQ(Count(calls, "SetPin") + Count(calls, "ClearPin"), 6);
  EXPECT_EQ(Count(calls, "ReadPinValue"), 3 * 2 + 3 * 3 * 2);
}

TEST(BoxService, AnotherProgramsWriteWakingTheLibraryHasThePinsReadAtOnce) {
  ServiceOverWakingBus f;
  f.StartAndWaitForTheFirstScan();
  f.boxes.boxes[1].latches = kOnLatches;  // another program switched box b on
  f.bus.WakeAsAnotherProgram();
  ASSERT_TRUE(f.listener.WaitFor(1)) << "the wake-up had the pins read";
  EXPECT_EQ(f.listener.Changes().back(), u"b");
}

}  // namespace
}  // namespace kelvo::service
