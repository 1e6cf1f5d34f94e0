/*
 * Implements Clock over std::chrono::steady_clock, which never goes backwards, and a sleep that
 * blocks the calling thread.
 */
#include "os/linux/steady_clock.h"

#include <chrono>
#include <thread>

namespace kelvo {

std::uint64_t SteadyClock::NowMs() const {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void SteadyClock::Sleep(std::uint32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace kelvo
