// The client's waits between attempts, on the virtual clock, against a port
// where nothing listens: the real library, the real refusals.
#include "mqtt/mosquitto_client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <numeric>
#include <regex>

#include "testing/memory_log.h"
#include "testing/virtual_clock.h"

namespace kelvo::mqtt {
namespace {

using kelvo::testing::MemoryLog;

// A loopback port that was free a moment ago and has no listener.
int ClosedPort() {
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(probe);
  return ntohs(address.sin_port);
}

int OpenDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

TEST(MosquittoClient, AnUnreachableBrokerIsTriedAgainAfterJitteredGrowingWaits) {
  const int descriptorsBefore = OpenDescriptors();
  VirtualClock clock;
  MemoryLog log;
  ClientOptions options;
  options.host = "127.0.0.1";
  options.port = ClosedPort();
  options.clientId = "kelvousbd-test";
  options.reconnectSeed = 28;
  ClientEvents events;
  events.log = [&log](std::string_view line) { log.Write(line); };
  MosquittoClient client(options, events, clock);
  ASSERT_EQ(client.Start(), "");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (log.CountContaining("trying again") < 30 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  client.Stop();
  EXPECT_FALSE(client.IsConnected());
  // Thirty attempts and more on the virtual clock leave no socket behind (the
  // library keeps a socket pair of its own for the client's life).
  EXPECT_LE(OpenDescriptors(), descriptorsBefore + 3);

  std::vector<std::uint32_t> announced;
  const std::regex again("cannot connect to the broker \\((.+)\\); trying again in ([0-9]+)\\.([0-9]{3}) s");
  for (const std::string& line : log.Lines()) {
    std::smatch match;
    if (std::regex_search(line, match, again)) {
      announced.push_back(static_cast<std::uint32_t>(std::stoul(match[2]) * 1000 + std::stoul(match[3])));
      EXPECT_NE(match[1].str().find("refused"), std::string::npos) << line;
    }
  }
  ASSERT_GE(announced.size(), 30u) << "the client stopped trying";
  // The waits are the backoff's under the seed given, every one of them
  // below its ceiling (1 s doubling to 60 s).
  SeededRandom random(28);
  ReconnectBackoff expected(random);
  for (std::size_t i = 0; i < announced.size(); ++i) {
    const std::uint32_t ceiling = expected.Ceiling();
    EXPECT_EQ(announced[i], expected.Next()) << i;
    EXPECT_LE(announced[i], ceiling) << i;
    EXPECT_EQ(ceiling, i < 6 ? 1000u << i : 60000u) << i;
  }
  // The waits really were made, on the clock passed in: every announced one
  // whole, except the last, which Stop may have cut short.
  const std::vector<std::uint32_t> sleeps = clock.Sleeps();
  const std::uint64_t slept = std::accumulate(sleeps.begin(), sleeps.end(), std::uint64_t{0});
  const std::uint64_t announcedMs = std::accumulate(announced.begin(), announced.end(), std::uint64_t{0});
  EXPECT_GE(slept, announcedMs - announced.back());
  EXPECT_LE(slept, announcedMs);
}

TEST(MosquittoClient, OptionsThatCannotWorkAreRefusedAtStart) {
  VirtualClock clock;
  ClientOptions options;
  options.host = "127.0.0.1";
  options.clientId = "kelvousbd-test";
  options.tls = true;
  options.caFile = "/nonexistent/ca.pem";
  MosquittoClient client(options, {}, clock);
  const std::string why = client.Start();
  EXPECT_NE(why.find("/nonexistent/ca.pem"), std::string::npos) << why;
}

}  // namespace
}  // namespace kelvo::mqtt
