#pragma once
// How long the face waits before it tries the broker again: a "full jitter"
// backoff. Each wait is drawn uniformly between 0 and a ceiling. A service
// that has not been connected yet tries quickly: the ceiling is 1 s after the
// first failure, doubling up to 60 s. A connection that was up and is lost
// is different: every service of a fleet loses it in the same instant when
// their broker restarts, and a broker that is back at once would get all of
// their first attempts within one second under a 1 s ceiling. So the first
// wait after a loss is drawn over a wider window, kSpreadAfterLossMs, and the
// ceilings of 1 s doubling to 60 s follow it if that attempt fails too.
#include <algorithm>
#include <cstdint>
#include <random>

namespace kelvo::mqtt {

inline constexpr std::uint32_t kFirstReconnectDelayMs = 1000;
inline constexpr std::uint32_t kLongestReconnectDelayMs = 60000;
// The window of the first wait after a lost connection. Two bounds set it.
// The attempts of N services drawn uniformly over W seconds put about N/W of
// them into each second, and the busiest second of the window holds more by
// chance: for N = 200, a share of about 12 % at W = 13 (in 95 of 100 restarts
// at most 14.5 %, against 15 % at 10 s in half of them), so a fleet's broker
// is not met by more than 15 % of it in any one second. And the last service
// tries at W at the latest, so at 13 s a fleet is back within the 2 s after
// that, 15 s from the broker's return.
inline constexpr std::uint32_t kSpreadAfterLossMs = 13000;

// Where the waits' randomness comes from; tests give one that tells its
// numbers.
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // A number uniform over all 64-bit values.
  virtual std::uint64_t Next() = 0;
};

// The standard's 64-bit Mersenne Twister: the same seed, the same numbers on
// every platform.
class SeededRandom final : public RandomSource {
 public:
  explicit SeededRandom(std::uint64_t seed) : engine_(seed) {}
  std::uint64_t Next() override { return engine_(); }

 private:
  std::mt19937_64 engine_;
};

// A seed that differs between processes and starts.
inline std::uint64_t FreshSeed() {
  std::random_device device;
  return (static_cast<std::uint64_t>(device()) << 32) ^ device();
}

class ReconnectBackoff {
 public:
  explicit ReconnectBackoff(RandomSource& random) : random_(random) {}

  // The wait before the next attempt, in [0, Ceiling()]; each call after the
  // first one of a loss doubles the ceiling of the one after it.
  std::uint32_t Next() {
    const std::uint32_t ceiling = Ceiling();
    if (lost_) {
      lost_ = false;
    } else {
      ceiling_ = std::min(ceiling_ * 2, kLongestReconnectDelayMs);
    }
    // The random number's high 32 bits scaled onto 0..ceiling, so that
    // every wait is equally likely: 0 gives 0, the largest number the ceiling.
    const std::uint64_t high = random_.Next() >> 32;
    return static_cast<std::uint32_t>((high * (ceiling + std::uint64_t{1})) >> 32);
  }
  // The ceiling the next call draws under.
  std::uint32_t Ceiling() const { return lost_ ? kSpreadAfterLossMs : ceiling_; }
  // A connection the broker had accepted is lost: the next wait is drawn
  // over the window of a loss, the ones after it from the shortest ceiling
  // again.
  void Lost() {
    ceiling_ = kFirstReconnectDelayMs;
    lost_ = true;
  }

 private:
  RandomSource& random_;
  std::uint32_t ceiling_ = kFirstReconnectDelayMs;
  bool lost_ = false;  // the next wait is the first after a lost connection
};

}  // namespace kelvo::mqtt
