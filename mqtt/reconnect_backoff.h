#pragma once
// How long the face waits before it tries the broker again: a "full jitter"
// backoff. The ceiling is 1 s after the first failure, doubling up to 60 s,
// and 1 s again once a connection was accepted; each wait is drawn uniformly
// between 0 and that ceiling, so that the services of a fleet that lost
// their broker together do not come back in the same second.
#include <algorithm>
#include <cstdint>
#include <random>

namespace kelvo::mqtt {

inline constexpr std::uint32_t kFirstReconnectDelayMs = 1000;
inline constexpr std::uint32_t kLongestReconnectDelayMs = 60000;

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

  // The wait before the next attempt, in [0, ceiling]; each call doubles the
  // ceiling of the one after it.
  std::uint32_t Next() {
    const std::uint32_t ceiling = ceiling_;
    ceiling_ = std::min(ceiling_ * 2, kLongestReconnectDelayMs);
    // The random number's high 32 bits scaled onto 0..ceiling, so that
    // every wait is equally likely: 0 gives 0, the largest number the ceiling.
    const std::uint64_t high = random_.Next() >> 32;
    return static_cast<std::uint32_t>((high * (ceiling + std::uint64_t{1})) >> 32);
  }
  // The ceiling the next call draws under.
  std::uint32_t Ceiling() const { return ceiling_; }
  // The broker accepted us: the next failure waits under the shortest ceiling again.
  void Connected() { ceiling_ = kFirstReconnectDelayMs; }

 private:
  RandomSource& random_;
  std::uint32_t ceiling_ = kFirstReconnectDelayMs;
};

}  // namespace kelvo::mqtt
