#include "web/auth_throttle.h"

#include <algorithm>

namespace kelvo::web {

AuthThrottle::AuthThrottle(Clock& clock, ThrottleRules rules) : clock_(clock), rules_(rules) {}

std::uint64_t AuthThrottle::WaitLeftMs(const std::string& peer) {
  std::lock_guard lock(mutex_);
  const auto found = peers_.find(peer);
  if (found == peers_.end()) return 0;
  const std::uint64_t now = clock_.NowMs();
  return found->second.barredUntilMs > now ? found->second.barredUntilMs - now : 0;
}

std::uint64_t AuthThrottle::Failed(const std::string& peer) {
  std::lock_guard lock(mutex_);
  if (peers_.find(peer) == peers_.end()) MakeRoom();
  Peer& entry = peers_[peer];
  std::uint64_t delay = rules_.firstDelayMs;
  for (int i = 0; i < entry.failures && delay < rules_.maxDelayMs; ++i) delay *= 2;
  delay = std::min(delay, rules_.maxDelayMs);
  entry.failures = std::min(entry.failures + 1, 64);
  entry.barredUntilMs = clock_.NowMs() + delay;
  return delay;
}

void AuthThrottle::Succeeded(const std::string& peer) {
  std::lock_guard lock(mutex_);
  peers_.erase(peer);
}

void AuthThrottle::MakeRoom() {
  if (peers_.size() < rules_.maxPeers) return;
  auto stalest = peers_.begin();
  for (auto it = peers_.begin(); it != peers_.end(); ++it) {
    if (it->second.barredUntilMs < stalest->second.barredUntilMs) stalest = it;
  }
  peers_.erase(stalest);
}

}  // namespace kelvo::web
