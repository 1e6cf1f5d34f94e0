#pragma once
// How long the face waits before it tries the broker again: 1 s after the
// first failure, doubling up to 60 s, and 1 s again once a connection was
// accepted.
#include <algorithm>
#include <cstdint>

namespace kelvo::mqtt {

inline constexpr std::uint32_t kFirstReconnectDelayMs = 1000;
inline constexpr std::uint32_t kLongestReconnectDelayMs = 60000;

class ReconnectBackoff {
 public:
  // The wait before the next attempt; each call doubles the one after it.
  std::uint32_t Next() {
    const std::uint32_t delay = next_;
    next_ = std::min(next_ * 2, kLongestReconnectDelayMs);
    return delay;
  }
  // The broker accepted us: the next failure waits the shortest time again.
  void Connected() { next_ = kFirstReconnectDelayMs; }

 private:
  std::uint32_t next_ = kFirstReconnectDelayMs;
};

}  // namespace kelvo::mqtt
