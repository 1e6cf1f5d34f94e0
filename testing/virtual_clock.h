#pragma once
// A clock for tests: Sleep advances time at once and every wait is recorded.
// Safe to share between threads: the HTTP face's workers hold their answers
// on it while the test thread reads it.
#include <cstdint>
#include <mutex>
#include <vector>

#include "base/clock.h"

namespace kelvo {

class VirtualClock final : public Clock {
 public:
  std::uint64_t NowMs() const override {
    std::lock_guard lock(mutex_);
    return now_;
  }
  void Sleep(std::uint32_t ms) override {
    std::lock_guard lock(mutex_);
    sleeps_.push_back(ms);
    now_ += ms;
  }
  void Advance(std::uint64_t ms) {
    std::lock_guard lock(mutex_);
    now_ += ms;
  }
  // A copy, since another thread may be sleeping meanwhile.
  std::vector<std::uint32_t> Sleeps() const {
    std::lock_guard lock(mutex_);
    return sleeps_;
  }

 private:
  mutable std::mutex mutex_;
  std::uint64_t now_ = 0;
  std::vector<std::uint32_t> sleeps_;
};

}  // namespace kelvo
