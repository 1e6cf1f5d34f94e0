#pragma once
// Failed authentication, slowed per peer address and in total. The token is
// compared first, and the right one always passes at once; only the answer
// to a wrong one is held back:
// - per peer, the answers come one after another, 250 ms apart after the
//   first failure, doubling with each failure in a row up to 4 s (a peer
//   quiet for `quietMs` starts again at 250 ms), so a guesser with many
//   connections gets no more guesses than one with one;
// - in total, at most `totalPerSecond` answers to wrong tokens leave the
//   service, whichever addresses they go to, so guessers on many source
//   addresses share one budget;
// - at most `maxHeld` answers are held at once (each holds a server
//   thread); while that many are, every request that needs the token is
//   answered 429 before its token is looked at, so that a guess learns
//   nothing then.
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
  std::uint64_t totalPerSecond = 10;
  std::size_t maxHeld = 24;
  std::uint64_t quietMs = 60000;
};

class AuthThrottle {
 public:
  explicit AuthThrottle(Clock& clock, ThrottleRules rules = {});

  // Whether a request that needs the token may have it looked at now:
  // false while `maxHeld` answers are held.
  bool Admits();
  // Counts a wrong token from `peer` and holds its answer back: returns
  // once the answer may go (or the throttle is stopped), the ms it waited.
  // The three steps it takes, one by one for the tests:
  std::uint64_t HoldWrongAnswer(const std::string& peer);
  // Counts the failure and returns when its answer may go, on the clock;
  // the answer is held from now until Answered().
  std::uint64_t ScheduleWrongAnswer(const std::string& peer);
  // Sleeps on the clock until `dueMs`, or less when the throttle stops.
  void WaitUntil(std::uint64_t dueMs);
  void Answered();
  // Ends every hold at once (the face stops), until Resume (it starts again).
  void Stop();
  void Resume();

 private:
  struct Peer {
    int failures = 0;
    std::uint64_t lastFailureMs = 0;
    std::uint64_t nextAnswerMs = 0;  // when its next wrong answer may go at the earliest
  };
  void MakeRoom();

  Clock& clock_;
  ThrottleRules rules_;
  std::mutex mutex_;
  std::map<std::string, Peer> peers_;
  std::uint64_t nextTotalMs_ = 0;  // when the next wrong answer of any peer may go
  std::size_t held_ = 0;
  bool stopped_ = false;
};

}  // namespace kelvo::web
