#pragma once
// Time as the program sees it: a monotonic millisecond count and the system's
// blocking wait. Passed in everywhere, so tests run on a virtual clock.
#include <cstdint>

namespace kelvo {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since a fixed, arbitrary start; never goes back.
  virtual std::uint64_t NowMs() const = 0;
  // Blocks the calling thread for `ms` milliseconds.
  virtual void Sleep(std::uint32_t ms) = 0;
};

}  // namespace kelvo
