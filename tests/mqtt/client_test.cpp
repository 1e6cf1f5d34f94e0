// The client's waits between attempts, on the virtual clock, against a port
// where nothing listens: the real library, the real refusals.
#include "mqtt/mosquitto_client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <numeric>
#include <regex>

#include "testing/virtual_clock.h"
#include "tests/mqtt/fake_box_control.h"

namespace kelvo::mqtt {
namespace {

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

TEST(MosquittoClient, AnUnreachableBrokerIsTriedAgainAfterGrowingWaits) {
  VirtualClock clock;
  MemoryLog log;
  ClientOptions options;
  options.host = "127.0.0.1";
  options.port = ClosedPort();
  options.clientId = "kelvousbd-test";
  ClientEvents events;
  events.log = [&log](std::string_view line) { log.Write(line); };
  MosquittoClient client(options, events, clock);
  ASSERT_EQ(client.Start(), "");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (log.CountContaining("trying again") < 9 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  client.Stop();
  EXPECT_FALSE(client.IsConnected());

  std::vector<int> announced;
  const std::regex again("cannot connect to the broker \\((.+)\\); trying again in ([0-9]+) s");
  for (const std::string& line : log.Lines()) {
    std::smatch match;
    if (std::regex_search(line, match, again)) {
      announced.push_back(std::stoi(match[2]));
      EXPECT_NE(match[1].str().find("refused"), std::string::npos) << line;
    }
  }
  ASSERT_GE(announced.size(), 9u) << "the client stopped trying";
  EXPECT_EQ(std::vector<int>(announced.begin(), announced.begin() + 9),
            (std::vector<int>{1, 2, 4, 8, 16, 32, 60, 60, 60}));
  // The waits really were made, on the clock passed in: at least the first
  // eight whole ones (the ninth may have been cut short by Stop).
  const std::uint64_t slept = std::accumulate(clock.Sleeps().begin(), clock.Sleeps().end(), std::uint64_t{0});
  EXPECT_GE(slept, (1 + 2 + 4 + 8 + 16 + 32 + 60 + 60) * 1000u);
  EXPECT_LE(slept, (1 + 2 + 4 + 8 + 16 + 32 + 60 + 60 + 60) * 1000u * (announced.size() > 9 ? 10 : 1));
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
