// Our SimpleIO-UM against boxes that misbehave at random: a bounded number
// of seeded sessions, each a run of library calls on boxes that answer with
// random bytes, short reports, the wrong echo, replies to other requests,
// replies just after the timeout, reports longer than the chip's, and vanish
// between transactions.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "device/simple_io.h"
#include "simpleio/hid/mcp2200_protocol.h"
#include "testing/hostile_hid_bus.h"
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

// The given bytes in order, zeros once they have run out.
class ListedScript final : public HostileScript {
 public:
  explicit ListedScript(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::uint8_t Next() override { return next_ < bytes_.size() ? bytes_[next_++] : 0; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t next_ = 0;
};

constexpr std::uint32_t kSessions = 2000;
constexpr int kCallsPerSession = 150;

TEST(HostileDevice, NoSuccessWithoutAConfirmingReplyAndOnlyKnownCommands) {
  int successes = 0;
  int failures = 0;
  int longReports = 0;
  for (std::uint32_t seed = 1; seed <= kSessions; ++seed) {
    SeededScript script(seed);
    const HostileSessionReport report = RunHostileSession(script, kCallsPerSession);
    for (const std::string& rule : report.violations) ADD_FAILURE() << "seed " << seed << ", " << rule;
    successes += report.successes;
    failures += report.failures;
    longReports += report.longReports;
  }
  // Both outcomes occur often, so that the checks of each were really made;
  // long reports too, so that the checks saw them.
  EXPECT_GT(successes, 2000);
  EXPECT_GT(failures, 2000);
  EXPECT_GT(longReports, 200);  // 428 with these seeds
}

// One box, one ReadAll, and the read's choices from the script: the bytes
// the box sends and the report the library gets from them.
HostileEvent ReadAfterReadAll(std::vector<std::uint8_t> readChoices) {
  std::vector<std::uint8_t> bytes = {1, 0, 0, 0};  // one box, /dev/hidraw0, opened, the command carried out
  bytes.insert(bytes.end(), readChoices.begin(), readChoices.end());
  ListedScript script(std::move(bytes));
  HostileHidBus bus(script);
  const std::vector<HidDeviceInfo> found = bus.Enumerate(kKelvoVendorId, kKelvoProductId);
  EXPECT_EQ(found.size(), 1u);
  if (found.empty()) return {};
  OpenResult opened = bus.Open(found.front().path);
  EXPECT_NE(opened.connection, nullptr);
  if (opened.connection == nullptr) return {};
  EXPECT_EQ(opened.connection->Write(EncodeReadAll()), WriteOutcome::kSent);
  Report delivered{};
  EXPECT_EQ(opened.connection->Read(delivered, 100), ReadOutcome::kReport);
  EXPECT_EQ(delivered, bus.Events().back().report);
  return bus.Events().back();
}

// A long report reaches the library as the transports hand it over: a whole
// report of its first 16 bytes, whatever the bytes after them.
TEST(HostileDevice, ALongReportIsDeliveredAsItsFirstSixteenBytes) {
  const HostileEvent honest = ReadAfterReadAll({0});
  ASSERT_EQ(honest.length, kReportSize);
  ASSERT_EQ(honest.report[0], static_cast<std::uint8_t>(CommandCode::kReadAll));
  struct Case {
    const char* what;
    std::vector<std::uint8_t> choices;  // long, length, at the start or not, [where], filler
    std::size_t length;
    std::size_t offset;  // of the honest reply in the long report
  };
  const std::uint8_t filler = 0xA5;
  const Case cases[] = {
      {"one byte more, reply first", {10, 0, 0, filler}, 17, 0},
      {"64 bytes, reply first", {10, 47, 0, filler}, 64, 0},
      {"24 bytes, reply 3 bytes in", {10, 7, 1, 2, filler}, 24, 3},
      {"17 bytes, reply 1 byte in", {10, 0, 1, 0, filler}, 17, 1},
      {"64 bytes, reply in the part cut off", {10, 47, 1, 47, filler}, 64, 48},
      {"a script byte of 26 is a long report too", {26, 1, 0, filler}, 18, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HostileEvent read = ReadAfterReadAll(c.choices);
    EXPECT_EQ(read.length, c.length);
    Report expected{};
    expected.fill(filler);
    if (c.offset < kReportSize) {
      std::copy_n(honest.report.begin(), kReportSize - c.offset, expected.begin() + static_cast<std::ptrdiff_t>(c.offset));
    }
    EXPECT_EQ(read.report, expected);
  }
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
