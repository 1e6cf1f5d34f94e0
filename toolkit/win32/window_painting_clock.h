#pragma once
// The clock that the window's handlers wait on: before each blocking wait
// the window is brought up to date and painted, then the thread blocks for
// real, and the window takes no input until the wait is over.
#include <cstdint>

#include "base/clock.h"
#include "toolkit/win32/win32_backend.h"

namespace kelvo::toolkit::win32 {

class WindowPaintingClock final : public Clock {
 public:
  WindowPaintingClock(Clock& system, Win32Backend& windows) : system_(system), windows_(windows) {}

  std::uint64_t NowMs() const override { return system_.NowMs(); }
  void Sleep(std::uint32_t ms) override {
    windows_.ShowPendingChanges();
    system_.Sleep(ms);
  }

 private:
  Clock& system_;
  Win32Backend& windows_;
};

}  // namespace kelvo::toolkit::win32
