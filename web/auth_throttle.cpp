/*
 * Schedules and holds back answers to wrong tokens per peer and in total, with all state behind
 * one mutex. ScheduleWrongAnswer counts the failure, picks the answer's due time and raises the
 * held count. WaitUntil sleeps toward that time in short slices, watching for Stop. Answered
 * lowers the count. HoldWrongAnswer runs these three in order, and Admits compares the count with
 * `maxHeld`.
 */
#include "web/auth_throttle.h"

#include <algorithm>

namespace kelvo::web {
namespace {

// A held answer sleeps in slices this long, so that a stop ends it soon.
constexpr std::uint64_t kSliceMs = 50;

}  // namespace

AuthThrottle::AuthThrottle(Clock& clock, ThrottleRules rules) : clock_(clock), rules_(rules) {}

bool AuthThrottle::Admits() {
  std::lock_guard lock(mutex_);
  return held_ < rules_.maxHeld;
}

std::uint64_t AuthThrottle::ScheduleWrongAnswer(const std::string& peer) {
  std::lock_guard lock(mutex_);
  const std::uint64_t now = clock_.NowMs();
  // Only a peer not yet in the table may push out another, so a known peer never evicts anyone.
  if (peers_.find(peer) == peers_.end()) MakeRoom();
  Peer& entry = peers_[peer];
  // A peer whose last failure is at least `quietMs` old starts over with no failures and no
  // pending slot.
  if (entry.failures > 0 && now - entry.lastFailureMs >= rules_.quietMs) entry = Peer{};
  std::uint64_t delay = rules_.firstDelayMs;
  // With the defaults, failures 0, 1, 2, 3 and 4 give 250, 500, 1000, 2000 and 4000 ms. The loop
  // stops once the maximum is reached, so the doubling cannot overflow, and the failure count is
  // capped at 64.
  for (int i = 0; i < entry.failures && delay < rules_.maxDelayMs; ++i) delay *= 2;
  delay = std::min(delay, rules_.maxDelayMs);
  entry.failures = std::min(entry.failures + 1, 64);
  entry.lastFailureMs = now;
  // The answer goes at the latest of three times: its own delay from now, this peer's next free
  // slot and the next free slot of all peers.
  const std::uint64_t due = std::max({now + delay, entry.nextAnswerMs, nextTotalMs_});
  entry.nextAnswerMs = due + delay;
  // Overall slots are 1000 / totalPerSecond ms apart, so 10 gives 100 ms. The max with 1 keeps a
  // zero setting from dividing by zero.
  nextTotalMs_ = due + 1000 / std::max<std::uint64_t>(1, rules_.totalPerSecond);
  ++held_;
  return due;
}

std::uint64_t AuthThrottle::HoldWrongAnswer(const std::string& peer) {
  const std::uint64_t start = clock_.NowMs();
  WaitUntil(ScheduleWrongAnswer(peer));
  Answered();
  return clock_.NowMs() - start;
}

void AuthThrottle::WaitUntil(std::uint64_t dueMs) {
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stopped_) return;
    }
    const std::uint64_t now = clock_.NowMs();
    if (now >= dueMs) return;
    // Sleeps at most one slice, so that a Stop is seen within about 50 ms.
    clock_.Sleep(static_cast<std::uint32_t>(std::min(dueMs - now, kSliceMs)));
  }
}

void AuthThrottle::Answered() {
  std::lock_guard lock(mutex_);
  if (held_ > 0) --held_;
}

void AuthThrottle::Stop() {
  std::lock_guard lock(mutex_);
  stopped_ = true;
}

void AuthThrottle::Resume() {
  std::lock_guard lock(mutex_);
  stopped_ = false;
}

void AuthThrottle::MakeRoom() {
  if (peers_.size() < rules_.maxPeers) return;
  // Evicts the entry with the oldest last failure by a linear scan; among equals, the first in key
  // order goes.
  auto stalest = peers_.begin();
  for (auto it = peers_.begin(); it != peers_.end(); ++it) {
    if (it->second.lastFailureMs < stalest->second.lastFailureMs) stalest = it;
  }
  peers_.erase(stalest);
}

}  // namespace kelvo::web
