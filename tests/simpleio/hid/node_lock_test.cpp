// The hold of one box between processes: processes of their own on one
// node (a file stands in for the hidraw node; the locks are the same on
// both), counting in shared memory what each of them saw.
#include "simpleio/hid/node_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "testing/temp_folder.h"

namespace kelvo::hid {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

constexpr int kMostWaiters = 16;

// What the processes share: how many holds the back-to-back holder ended,
// how many processes hold at once (never more than one), who came in turn.
struct Shared {
  std::atomic<int> holdsEnded{0};
  std::atomic<int> inside{0};
  std::atomic<int> mostInside{0};
  std::atomic<bool> stop{false};
  std::atomic<int> served{0};
  std::atomic<int> order[kMostWaiters];
};

class NodeLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    node_ = (folder_.Path() / "hidraw0").string();
    const int fd = open(node_.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    close(fd);
    void* memory = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    shared_ = new (memory) Shared();
  }

  void TearDown() override {
    for (pid_t child : children_) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
    munmap(shared_, sizeof(Shared));
  }

  // Runs `body` in a process of its own; its result is the exit code.
  pid_t Spawn(const std::function<int()>& body) {
    const pid_t child = fork();
    if (child == 0) _exit(body());
    children_.push_back(child);
    return child;
  }

  int ExitCodeOf(pid_t child) {
    int status = 0;
    waitpid(child, &status, 0);
    std::erase(children_, child);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // Held from here to Leave: counts who is inside, to show that no two are.
  void Enter() {
    const int now = ++shared_->inside;
    int most = shared_->mostInside.load();
    while (now > most && !shared_->mostInside.compare_exchange_weak(most, now)) {
    }
  }
  void Leave() { --shared_->inside; }

  // A process that waits until the pipe says go.
  static void AwaitSignal(int readEnd) {
    char byte = 0;
    [[maybe_unused]] const ssize_t got = read(readEnd, &byte, 1);
  }
  static void Signal(int writeEnd) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t put = write(writeEnd, &byte, 1);
  }

  testing::TempFolder folder_{"kelvo-node-lock"};
  std::string node_;
  Shared* shared_ = nullptr;
  std::vector<pid_t> children_;
};

// The fault this lock mends: a waiter polled the lock and lost every race
// to a process that took it again within microseconds of giving it up.
TEST_F(NodeLockTest, BesideABackToBackHolderEachSingleCallWaitsAtMostTwoOfItsHolds) {
  const pid_t holder = Spawn([&] {
    NodeLock lock(node_);
    while (!shared_->stop) {
      if (!lock.Take(2000)) return 3;
      Enter();
      std::this_thread::sleep_for(10ms);
      Leave();
      ++shared_->holdsEnded;
      lock.Give();
    }
    return 0;
  });
  while (shared_->holdsEnded < 3) std::this_thread::sleep_for(1ms);

  NodeLock lock(node_);
  for (int call = 0; call < 6; ++call) {
    const int holdsBefore = shared_->holdsEnded;
    ASSERT_TRUE(lock.Take(2000)) << "call " << call << " was refused beside the back-to-back holder";
    Enter();
    const int holdsWaited = shared_->holdsEnded - holdsBefore;
    Leave();
    lock.Give();
    EXPECT_LE(holdsWaited, 2) << "call " << call << " waited for " << holdsWaited << " holds";
    std::this_thread::sleep_for(20ms);
  }
  shared_->stop = true;
  EXPECT_EQ(ExitCodeOf(holder), 0) << "the back-to-back holder was refused";
  EXPECT_EQ(shared_->mostInside, 1) << "two processes held the node at once";
}

// Five waiters queue one after the other while the lock is held; the holder
// gives it up and asks again at once, as a back-to-back caller does. Each
// is served in the order it queued, and the holder after all of them.
TEST_F(NodeLockTest, WaitersAreServedInTheOrderTheyQueuedAndAHolderAskingAgainComesLast) {
  constexpr int kWaiters = 5;
  NodeLock holding(node_);
  ASSERT_TRUE(holding.Take(1000));
  std::vector<pid_t> waiters;
  for (int waiter = 0; waiter < kWaiters; ++waiter) {
    int queued[2];
    ASSERT_EQ(pipe(queued), 0);
    waiters.push_back(Spawn([&, waiter] {
      NodeLock lock(node_);
      if (!lock.Enqueue()) return 4;
      Signal(queued[1]);
      if (!lock.AwaitTurn(5000)) return 3;
      Enter();
      shared_->order[shared_->served++] = waiter;
      std::this_thread::sleep_for(5ms);
      Leave();
      lock.Give();
      return 0;
    }));
    AwaitSignal(queued[0]);
    close(queued[0]);
    close(queued[1]);
  }
  holding.Give();
  ASSERT_TRUE(holding.Take(5000));
  shared_->order[shared_->served++] = kWaiters;
  holding.Give();
  for (pid_t waiter : waiters) EXPECT_EQ(ExitCodeOf(waiter), 0);
  ASSERT_EQ(shared_->served, kWaiters + 1);
  for (int turn = 0; turn <= kWaiters; ++turn) EXPECT_EQ(shared_->order[turn], turn) << "turn " << turn;
  EXPECT_EQ(shared_->mostInside, 1);
}

// The wait is for one holder: a queue of short holds that together last
// longer than the wait is served; one hold that lasts longer is refused,
// and the refused waiter's place in the queue is given up at once.
TEST_F(NodeLockTest, OnlyAHolderThatKeepsTheNodeLongerThanTheWaitIsRefused) {
  struct Case {
    int holders;
    std::chrono::milliseconds hold;
    bool served;
  };
  const Case cases[] = {{4, 150ms, true}, {1, 1000ms, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.holders) + " holders");
    int released[2];
    ASSERT_EQ(pipe(released), 0);
    std::vector<pid_t> holders;
    for (int i = 0; i < c.holders; ++i) {
      int queued[2];
      ASSERT_EQ(pipe(queued), 0);
      holders.push_back(Spawn([&, i] {
        NodeLock lock(node_);
        if (!lock.Enqueue()) return 4;
        Signal(queued[1]);
        if (!lock.AwaitTurn(10000)) return 3;
        if (i == 0) AwaitSignal(released[0]);
        std::this_thread::sleep_for(c.hold);
        lock.Give();
        return 0;
      }));
      AwaitSignal(queued[0]);
      close(queued[0]);
      close(queued[1]);
    }
    NodeLock waiter(node_);
    const auto started = SteadyClock::now();
    Signal(released[1]);
    const bool taken = waiter.Take(300);
    const auto waited = SteadyClock::now() - started;
    EXPECT_EQ(taken, c.served);
    if (taken) {
      EXPECT_GE(waited, c.hold * c.holders) << "served before the holders ahead";
      waiter.Give();
    } else {
      EXPECT_GE(waited, 300ms);
      EXPECT_LT(waited, c.hold);
    }
    for (pid_t holder : holders) EXPECT_EQ(ExitCodeOf(holder), 0);
    // A refused waiter that lives on holds no place that others wait for.
    NodeLock next(node_);
    EXPECT_TRUE(next.Take(100));
    next.Give();
    close(released[0]);
    close(released[1]);
  }
}

// A process that ends while it holds the node, or while it waits in the
// queue, leaves nothing behind that others wait for.
TEST_F(NodeLockTest, AProcessKilledWhileHoldingOrQueuedLeavesNothingBehind) {
  const bool holdingCases[] = {true, false};
  for (const bool holding : holdingCases) {
    SCOPED_TRACE(holding ? "killed holding" : "killed queued");
    NodeLock first(node_);
    if (!holding) {
      ASSERT_TRUE(first.Take(1000));
    }
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t victim = Spawn([&] {
      NodeLock lock(node_);
      if (!lock.Enqueue()) return 4;
      if (holding && !lock.AwaitTurn(1000)) return 3;
      Signal(ready[1]);
      pause();
      return 0;
    });
    AwaitSignal(ready[0]);
    kill(victim, SIGKILL);
    EXPECT_EQ(ExitCodeOf(victim), 128 + SIGKILL);
    if (!holding) first.Give();
    NodeLock after(node_);
    EXPECT_TRUE(after.Take(500));
    after.Give();
    close(ready[0]);
    close(ready[1]);
  }
}

// A process of an earlier release holds the node by flock alone, without
// queueing: it still excludes, and is waited for.
TEST_F(NodeLockTest, AHolderByFlockAloneIsWaitedFor) {
  int held[2];
  ASSERT_EQ(pipe(held), 0);
  const pid_t older = Spawn([&] {
    const int fd = open(node_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || flock(fd, LOCK_EX) != 0) return 3;
    Signal(held[1]);
    std::this_thread::sleep_for(300ms);
    flock(fd, LOCK_UN);
    return 0;
  });
  AwaitSignal(held[0]);
  NodeLock lock(node_);
  EXPECT_FALSE(lock.Take(50));
  const auto started = SteadyClock::now();
  EXPECT_TRUE(lock.Take(2000));
  EXPECT_GE(SteadyClock::now() - started, 100ms);
  lock.Give();
  EXPECT_EQ(ExitCodeOf(older), 0);
  close(held[0]);
  close(held[1]);
}

}  // namespace
}  // namespace kelvo::hid
