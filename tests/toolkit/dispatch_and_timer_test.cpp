/*
 * Checks the order in which the application handles input, device changes, timer ticks and
 * repaints around a handler that blocks in Clock::Sleep, then the timer's own period rules on a
 * shown test form. DispatchTest gives the Application a hooked clock, so a test can inject input
 * halfway through a handler's wait, and a log records what ran in which order. TimerTest records
 * the virtual time of each tick.
 */
#include <functional>
#include <string>
#include <vector>

#include "tests/toolkit/test_form.h"

namespace kelvo::toolkit::testing {
namespace {

// The program's blocking wait, with a hook that lets the "user" act while
// the wait lasts.
class HookedClock final : public Clock {
 public:
  explicit HookedClock(VirtualClock& inner) : inner_(inner) {}
  std::uint64_t NowMs() const override { return inner_.NowMs(); }
  // Splits the wait into two halves around the hook, so the hook runs at the midpoint. For 3000 ms
  // that is at 1500; an odd 5 ms is split 2 + 3.
  void Sleep(std::uint32_t ms) override {
    inner_.Sleep(ms / 2);
    if (duringSleep) duringSleep();
    inner_.Sleep(ms - ms / 2);
  }
  // Set by a test; while it is empty, Sleep just passes the whole time on the inner clock.
  std::function<void()> duringSleep;

 private:
  VirtualClock& inner_;
};

class DispatchTest : public ::testing::Test {
 protected:
  VirtualClock clock;
  // Declared after clock and before app, so it exists when the Application takes a reference to
  // it. Only the Application uses the hooked clock; the backend and the tests read the same
  // virtual clock directly.
  HookedClock hooked{clock};
  headless::HeadlessBackend screen{clock};
  Application app{screen, hooked};
  Form form{app, kTestDesign};
  Timer& tick = form.GetTimer("Tick");
  std::vector<std::string> log;

  void SetUp() override {
    form.Get<Button>("InnerButton").onClick = [this](Component&) {
      log.push_back("wait starts");
      // Sleeps on the hooked clock, so the test's hook runs inside this handler.
      hooked.Sleep(3000);
      log.push_back("wait ends");
    };
    form.Get<Button>("OuterButton").onClick = [this](Component&) { log.push_back("other"); };
    // Logs the virtual time, so a test can see when each tick came.
    tick.onTimer = [this](Component&) { log.push_back("tick " + std::to_string(clock.NowMs())); };
    form.Show();
  }
};

TEST_F(DispatchTest, InputDuringABlockingWaitIsHandledAfterTheHandler) {
  hooked.duringSleep = [this] { screen.Click("OuterButton"); };
  screen.Click("InnerButton");
  // The click given during the wait is handled only after the inner handler returns.
  EXPECT_EQ(log, (std::vector<std::string>{"wait starts", "wait ends", "other"}));
}

TEST_F(DispatchTest, DeviceChangeDuringAWaitWaitsForTheHandler) {
  form.onDeviceChange = [this](DeviceChangeKind kind) {
    log.push_back(kind == DeviceChangeKind::kArrived ? "device arrived" : "other device change");
  };
  hooked.duringSleep = [this] { screen.DeviceChange(DeviceChangeKind::kArrived); };
  screen.Click("InnerButton");
  EXPECT_EQ(log, (std::vector<std::string>{"wait starts", "wait ends", "device arrived"}));
}

TEST_F(DispatchTest, TheWindowIsPaintedBeforeEachBlockingWaitOfAHandler) {
  form.Get<Button>("OuterButton").onClick = [this](Component&) {
    // The application's clock is the hooked one. No hook is set here, so each call just advances
    // the virtual clock.
    app.GetClock().Sleep(200);
    app.GetClock().Sleep(30);
  };
  screen.Click("OuterButton");
  // One repaint before each wait: at 0 before the 200 ms wait, and at 200 before the 30 ms wait.
  EXPECT_EQ(screen.RepaintsAtMs(), (std::vector<std::uint64_t>{0, 200}));
  EXPECT_EQ(clock.NowMs(), 230u);
}

TEST_F(DispatchTest, NothingIsPaintedAheadOfTimeWithoutAWait) {
  screen.Click("OuterButton");
  tick.SetIntervalMs(1000);
  tick.SetEnabled(true);
  screen.Advance(2000);
  // Neither a handler without a wait nor plain timer ticks cause a repaint.
  EXPECT_TRUE(screen.RepaintsAtMs().empty());
}

TEST_F(DispatchTest, TickDueDuringAWaitComesOnceRightAfterIt) {
  tick.SetIntervalMs(1000);
  tick.SetEnabled(true);
  screen.Click("InnerButton");
  screen.Advance(1000);
  // The ticks due at 1000 and 2000 fall inside the 3000 ms wait and come only once, at 3000. The
  // period then runs on from there, so advancing 1000 gives the tick at 4000.
  EXPECT_EQ(log, (std::vector<std::string>{"wait starts", "wait ends", "tick 3000", "tick 4000"}));
}

class TimerTest : public ToolkitTest {
 protected:
  Timer& tick = form->GetTimer("Tick");
  std::vector<std::uint64_t> ticks;

  void SetUp() override {
    tick.onTimer = [this](Component&) { ticks.push_back(clock.NowMs()); };
    ShowForm();
  }
};

TEST_F(TimerTest, IdleFromCreation) {
  // A timer starts out disabled, so nothing ticks even over 10 s.
  screen.Advance(10000);
  EXPECT_TRUE(ticks.empty());
  EXPECT_FALSE(tick.Enabled());
}

TEST_F(TimerTest, TicksEveryIntervalFromSwitchingOn) {
  clock.Advance(5);
  tick.SetIntervalMs(250);
  tick.SetEnabled(true);
  screen.Advance(1000);
  // The period counts from SetEnabled at 5 ms: 5 + 250 = 255, then every 250.
  EXPECT_EQ(ticks, (std::vector<std::uint64_t>{255, 505, 755, 1005}));
}

TEST_F(TimerTest, SettingTheIntervalOfARunningTimerRestartsItsPeriod) {
  tick.SetIntervalMs(1000);
  tick.SetEnabled(true);
  screen.Advance(700);
  tick.SetIntervalMs(1000);
  screen.Advance(1000);
  tick.SetIntervalMs(10);
  screen.Advance(10);
  // Setting the interval at 700 restarts the period, so the first tick comes at 700 + 1000 = 1700
  // rather than at 1000. Setting 10 at 1700 gives 1710.
  EXPECT_EQ(ticks, (std::vector<std::uint64_t>{1700, 1710}));
}

TEST_F(TimerTest, SwitchingOffStopsTheTicks) {
  tick.SetIntervalMs(100);
  tick.SetEnabled(true);
  screen.Advance(250);
  tick.SetEnabled(false);
  screen.Advance(1000);
  // Ticks come at 100 and 200; the timer is disabled at 250, before the tick due at 300.
  EXPECT_EQ(ticks, (std::vector<std::uint64_t>{100, 200}));
}

TEST_F(TimerTest, AHandlerThatRestartsItsTimerSetsTheNextTick) {
  tick.onTimer = [this](Component&) {
    ticks.push_back(clock.NowMs());
    tick.SetEnabled(false);
    tick.SetIntervalMs(1000);
    if (ticks.size() < 3) tick.SetEnabled(true);
  };
  tick.SetIntervalMs(10);
  tick.SetEnabled(true);
  screen.Advance(5000);
  // Disabling and re-enabling inside the handler restarts the period from the tick time: 10, then
  // 10 + 1000 = 1010 and 2010. After the third tick the timer stays off.
  EXPECT_EQ(ticks, (std::vector<std::uint64_t>{10, 1010, 2010}));
}

TEST_F(TimerTest, ClosingTheWindowEndsTheTimer) {
  tick.SetIntervalMs(100);
  tick.SetEnabled(true);
  screen.CloseWindow();
  screen.Advance(1000);
  EXPECT_TRUE(ticks.empty());
  // Closing the window also leaves the timer disabled.
  EXPECT_FALSE(tick.Enabled());
}

}  // namespace
}  // namespace kelvo::toolkit::testing
