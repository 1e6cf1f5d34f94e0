/*
 * Reads calendar time from system_clock as whole milliseconds since the epoch, truncated by
 * duration_cast, and sleeps the calling thread for the given milliseconds.
 */
#include "simpleio/sim/wall_clock.h"

#include <chrono>
#include <thread>

namespace kelvo::sim {

std::uint64_t WallClock::NowMs() const {
  const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count());
}

void WallClock::Sleep(std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace kelvo::sim
