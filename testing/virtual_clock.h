#pragma once
// A clock for tests: Sleep advances time at once and every wait is recorded.
#include <cstdint>
#include <vector>

#include "base/clock.h"

namespace kelvo {

class VirtualClock final : public Clock {
 public:
  std::uint64_t NowMs() const override { return now_; }
  void Sleep(std::uint32_t ms) override {
    sleeps_.push_back(ms);
    now_ += ms;
  }
  void Advance(std::uint64_t ms) { now_ += ms; }
  const std::vector<std::uint32_t>& Sleeps() const { return sleeps_; }

 private:
  std::uint64_t now_ = 0;
  std::vector<std::uint32_t> sleeps_;
};

}  // namespace kelvo
