// A box that stops answering among boxes that answer, on the virtual clock:
// the library's calls take time as real boxes' do, a silent box's read waits
// its reply time twice (the library asks again) and fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "device/reply_timeout_control.h"
#include "service/box_worker.h"
#include "service/failing_boxes.h"
#include "testing/fake_boxes.h"
#include "testing/forwarding_simple_io.h"
#include "testing/virtual_clock.h"

namespace kelvo::service {
namespace {

constexpr std::uint64_t kAnswerMs = 2;  // one request and its reply over USB
constexpr std::int32_t kLibraryWaitMs = 1000;
constexpr std::int32_t kTimeoutCode = -5;
constexpr std::uint64_t kRunMs = 10 * 60 * 1000;

class TimedBoxes final : public testing::ForwardingSimpleIo, public ReplyTimeoutControl {
 public:
  TimedBoxes(testing::FakeBoxes& boxes, VirtualClock& clock)
      : ForwardingSimpleIo(boxes), boxes_(boxes), clock_(clock) {}

  std::set<DeviceIndex> silent;
  std::map<DeviceIndex, std::vector<std::int32_t>> waitsByBox;  // the reply time of every read

  std::int32_t ReadEEPROM(std::int32_t address) override {
    return Read([&] { return ForwardingSimpleIo::ReadEEPROM(address); });
  }
  std::int32_t ReadPinValue(std::int32_t pin) override {
    return Read([&] { return ForwardingSimpleIo::ReadPinValue(pin); });
  }
  std::int32_t SetPin(std::int32_t pin) override {
    clock_.Advance(kAnswerMs);
    return ForwardingSimpleIo::SetPin(pin);
  }
  std::int32_t ClearPin(std::int32_t pin) override {
    clock_.Advance(kAnswerMs);
    return ForwardingSimpleIo::ClearPin(pin);
  }

  bool SetReplyTimeoutMs(std::int32_t milliseconds) override {
    if (milliseconds < 1 || milliseconds > kLibraryWaitMs) return false;
    waitMs_ = milliseconds;
    return true;
  }
  std::int32_t DefaultMs() const override { return kLibraryWaitMs; }

  int ReadsOf(DeviceIndex index) const {
    const auto it = waitsByBox.find(index);
    return it == waitsByBox.end() ? 0 : static_cast<int>(it->second.size());
  }

 private:
  template <typename Call>
  std::int32_t Read(Call call) {
    waitsByBox[boxes_.selected].push_back(waitMs_);
    if (silent.count(boxes_.selected) != 0) {
      clock_.Advance(2 * static_cast<std::uint64_t>(waitMs_));
      return kTimeoutCode;
    }
    clock_.Advance(kAnswerMs);
    return call();
  }

  testing::FakeBoxes& boxes_;
  VirtualClock& clock_;
  std::int32_t waitMs_ = kLibraryWaitMs;
};

struct Timings {
  std::uint64_t longestStepMs = 0;  // the longest RunDue: what a request may wait for
  std::uint64_t switchMs = 0;       // a switch of box 0 on its own
};

// Eight boxes, those in `silent` not answering, the worker run for kRunMs
// step by step as the device thread runs it; then box 0 switched.
struct EightBoxes {
  testing::FakeBoxes boxes;
  VirtualClock clock;
  TimedBoxes library{boxes, clock};
  BoxWorker worker;

  EightBoxes(std::set<DeviceIndex> silent, bool settableWait)
      : worker(library, nullptr, clock, [] { return std::int64_t{0}; }, kDefaultPollMs, [](const BoxEvent&) {},
               settableWait ? &library : nullptr) {
    for (int i = 0; i < 8; ++i) boxes.boxes.push_back(testing::FakeBox::WithAlias(u"Box" + std::u16string(1, static_cast<char16_t>(u'0' + i))));
    library.silent = std::move(silent);
  }

  Timings RunFor(std::uint64_t runMs) {
    Timings run;
    worker.Start();
    const std::uint64_t end = clock.NowMs() + runMs;
    while (clock.NowMs() < end) {
      clock.Advance(std::max(worker.NextDueMs(), clock.NowMs()) - clock.NowMs());
      const std::uint64_t started = clock.NowMs();
      worker.RunDue();
      run.longestStepMs = std::max(run.longestStepMs, clock.NowMs() - started);
    }
    const std::uint64_t started = clock.NowMs();
    EXPECT_EQ(worker.Switch(BoxRef{BoxRef::Kind::kName, u"Box0"}, SwitchDirection::kOn).failure, Failure::kNone);
    run.switchMs = clock.NowMs() - started;
    return run;
  }
};

// One silent box among eight costs the others at most one short wait per
// step of the device thread (a request waits for at most one step), and a
// switch of another box asks the silent one nothing. Without a library
// whose wait can be set, one wait of the library's own.
TEST(FailingBoxes, ASilentBoxAmongEightHoldsUpTheOthersByOneShortWaitAtMost) {
  struct Case {
    bool settableWait;
    std::uint64_t mostAddedMs;
  };
  const Case cases[] = {{true, 2 * kFailingReplyMs}, {false, 2 * kLibraryWaitMs}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settableWait ? "with a settable wait" : "with the library's own wait");
    EightBoxes healthy({}, c.settableWait);
    EightBoxes oneSilent({3}, c.settableWait);
    const Timings without = healthy.RunFor(kRunMs);
    const Timings with = oneSilent.RunFor(kRunMs);
    EXPECT_LE(with.longestStepMs, without.longestStepMs + c.mostAddedMs);
    EXPECT_EQ(with.switchMs, without.switchMs);
    // The others are read at every poll; the silent box seldom, and once per visit.
    const int polls = static_cast<int>(kRunMs / kDefaultPollMs);
    EXPECT_GE(oneSilent.library.ReadsOf(0), 2 * polls);
    EXPECT_LE(oneSilent.library.ReadsOf(3), polls / 5);
  }
}

// When the poll of the boxes that answer and the silent box's own poll are
// due at once, one step runs one of them: the device thread serves its
// queued requests before the next.
TEST(FailingBoxes, ThePollOfASilentBoxIsAStepOfItsOwn) {
  EightBoxes f({3}, true);
  f.worker.Start();
  f.clock.Advance(kMostFailingPollMs + kDefaultPollMs);  // both are due
  const int silentBefore = f.library.ReadsOf(3);
  const int othersBefore = f.library.ReadsOf(0);
  f.worker.RunDue();
  EXPECT_EQ(f.library.ReadsOf(3), silentBefore) << "the silent box was polled with the others";
  EXPECT_GT(f.library.ReadsOf(0), othersBefore);
  EXPECT_LE(f.worker.NextDueMs(), f.clock.NowMs()) << "the silent box's poll is due still";
  f.worker.RunDue();
  EXPECT_EQ(f.library.ReadsOf(3), silentBefore + 1) << "one read per visit";
  EXPECT_EQ(f.library.ReadsOf(0), othersBefore + 2);
}

// Its reads wait the short time, the others' the library's own; once it
// answers again it is read at every poll, with the library's own wait.
TEST(FailingBoxes, ABoxThatAnswersAgainIsPolledAsBeforeWithTheLibrarysWait) {
  EightBoxes f({3}, true);
  f.RunFor(60'000);
  const std::vector<std::int32_t>& silentWaits = f.library.waitsByBox[3];
  ASSERT_GE(silentWaits.size(), 2u);
  EXPECT_EQ(silentWaits.front(), kLibraryWaitMs) << "the first read, before it was known to fail";
  EXPECT_TRUE(std::all_of(silentWaits.begin() + 1, silentWaits.end(),
                          [](std::int32_t wait) { return wait == kFailingReplyMs; }));
  for (DeviceIndex other : {0, 2, 4, 7}) {
    const std::vector<std::int32_t>& waits = f.library.waitsByBox[other];
    EXPECT_TRUE(std::all_of(waits.begin(), waits.end(), [](std::int32_t wait) { return wait == kLibraryWaitMs; }))
        << "box " << other;
  }

  f.library.silent.clear();
  f.boxes.boxes[3].latches = 0x08;  // switched on meanwhile by hand
  const int before = f.library.ReadsOf(3);
  const std::uint64_t answered = f.clock.NowMs();
  while (f.worker.Boxes()[3].state != PowerState::kOn) {
    f.clock.Advance(std::max(f.worker.NextDueMs(), f.clock.NowMs()) - f.clock.NowMs());
    f.worker.RunDue();
  }
  EXPECT_LE(f.clock.NowMs() - answered, kMostFailingPollMs + kDefaultPollMs) << "seen within one back-off";
  EXPECT_EQ(f.library.waitsByBox[3][static_cast<std::size_t>(before)], kFailingReplyMs);
  const int readsThen = f.library.ReadsOf(3);
  for (int poll = 0; poll < 5; ++poll) {
    f.clock.Advance(kDefaultPollMs);
    f.worker.RunDue();
  }
  EXPECT_GE(f.library.ReadsOf(3) - readsThen, 5 * 2) << "both pins at every poll again";
  EXPECT_EQ(f.library.waitsByBox[3].back(), kLibraryWaitMs);
}

}  // namespace
}  // namespace kelvo::service
