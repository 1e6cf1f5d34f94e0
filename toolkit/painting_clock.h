#pragma once
// The clock that a window's handlers wait on: before each blocking wait the
// backend brings the window up to date and paints it, then the thread
// blocks for real, and the window takes no input until the wait is over.
#include <cstdint>

#include "base/clock.h"
#include "toolkit/backend.h"

namespace kelvo::toolkit {

class PaintingClock final : public Clock {
 public:
  PaintingClock(Clock& inner, Backend& backend) : inner_(inner), backend_(backend) {}

  std::uint64_t NowMs() const override { return inner_.NowMs(); }
  void Sleep(std::uint32_t ms) override {
    backend_.ShowPendingChanges();
    inner_.Sleep(ms);
  }

 private:
  Clock& inner_;
  Backend& backend_;
};

}  // namespace kelvo::toolkit
