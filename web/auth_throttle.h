#pragma once
// The growing delay after failed authentication, per peer address. A peer
// whose last attempt failed is barred for a while (250 ms, doubling with
// each failure in a row, at most 4 s): its requests in that time are
// answered at once without looking at the token, so a guesser gets one try
// per delay and no server thread ever sleeps for it; other peers are not
// slowed. A success clears the peer.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "base/clock.h"

namespace kelvo::web {

struct ThrottleRules {
  std::uint64_t firstDelayMs = 250;
  std::uint64_t maxDelayMs = 4000;
  std::size_t maxPeers = 4096;  // the table's bound; the stalest entries go first
};

class AuthThrottle {
 public:
  explicit AuthThrottle(Clock& clock, ThrottleRules rules = {});

  // How long `peer` must still wait before its credential is looked at; 0: now.
  std::uint64_t WaitLeftMs(const std::string& peer);
  // Counts a failure; returns the delay `peer` is now barred for.
  std::uint64_t Failed(const std::string& peer);
  // Forgets the peer's failures.
  void Succeeded(const std::string& peer);

 private:
  struct Peer {
    int failures = 0;
    std::uint64_t barredUntilMs = 0;
  };
  void MakeRoom();

  Clock& clock_;
  ThrottleRules rules_;
  std::mutex mutex_;
  std::map<std::string, Peer> peers_;
};

}  // namespace kelvo::web
