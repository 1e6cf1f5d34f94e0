// Our SimpleIO-UM against boxes that misbehave at random: a bounded number
// of seeded sessions, each a run of library calls on boxes that answer with
// random bytes, short reports, the wrong echo, replies to other requests,
// replies just after the timeout, and vanish between transactions.
#include <gtest/gtest.h>

#include <random>

#include "testing/hostile_session.h"

namespace kelvo::hid {
namespace {

class SeededScript final : public HostileScript {
 public:
  explicit SeededScript(std::uint32_t seed) : random_(seed) {}
  std::uint8_t Next() override { return static_cast<std::uint8_t>(random_() & 0xFF); }

 private:
  std::mt19937 random_;
};

constexpr std::uint32_t kSessions = 2000;
constexpr int kCallsPerSession = 150;

TEST(HostileDevice, NoSuccessWithoutAConfirmingReplyAndOnlyKnownCommands) {
  int successes = 0;
  int failures = 0;
  for (std::uint32_t seed = 1; seed <= kSessions; ++seed) {
    SeededScript script(seed);
    const HostileSessionReport report = RunHostileSession(script, kCallsPerSession);
    for (const std::string& rule : report.violations) ADD_FAILURE() << "seed " << seed << ", " << rule;
    successes += report.successes;
    failures += report.failures;
  }
  // Both outcomes occur often, so that the checks of each were really made.
  EXPECT_GT(successes, 2000);
  EXPECT_GT(failures, 2000);
}

// Scripts that always make the same choice: one misbehaviour throughout.
TEST(HostileDevice, ScriptsOfZerosAndOfOneRepeatedByte) {
  for (int byte = 0; byte < 256; ++byte) {
    class Repeating final : public HostileScript {
     public:
      explicit Repeating(std::uint8_t value) : value_(value) {}
      std::uint8_t Next() override { return value_; }

     private:
      std::uint8_t value_;
    } script(static_cast<std::uint8_t>(byte));
    const HostileSessionReport report = RunHostileSession(script, 50);
    EXPECT_TRUE(report.violations.empty()) << "byte " << byte << ": " << report.violations.front();
  }
}

}  // namespace
}  // namespace kelvo::hid
