/*
 * Gives the Clock interface readings from std::chrono::steady_clock in whole milliseconds and
 * sleeps on the calling thread. Only differences between two readings mean anything, because the
 * clock's epoch is unspecified.
 */
#include "simpleio/hid/monotonic_clock.h"

#include <chrono>
#include <thread>

namespace kelvo::hid {

std::uint64_t MonotonicClock::NowMs() const {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

void MonotonicClock::Sleep(std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace kelvo::hid
