#pragma once
// The clock that the window's handlers wait on: before each blocking wait
// the window is brought up to date and painted, then the thread blocks for
// real, and the window takes no input until the wait is over.
#include <cstdint>

#include "base/clock.h"
#include "toolkit/qt/qt_backend.h"

namespace kelvo::toolkit::qt {

class WindowPaintingClock final : public Clock {
 public:
  WindowPaintingClock(Clock& system, QtBackend& window) : system_(system), window_(window) {}

  std::uint64_t NowMs() const override { return system_.NowMs(); }
  void Sleep(std::uint32_t ms) override {
    window_.ShowPendingChanges();
    system_.Sleep(ms);
  }

 private:
  Clock& system_;
  QtBackend& window_;
};

}  // namespace kelvo::toolkit::qt
