#pragma once
// The log of failed authentication, bounded: in each interval, a peer's
// first failure is logged in full (for the first `namedPeers` peers), the
// rest only counted; when the interval is over, one line per named peer
// gives its count, and one line the failures of all other peers. So a
// guesser writes a few lines a minute however fast it guesses and however
// many source addresses it uses.
#include <cstdint>
#include <map>
#include <set>
#include <mutex>
#include <string>
#include <vector>

#include "base/clock.h"

namespace kelvo::web {

class FailureTally {
 public:
  explicit FailureTally(Clock& clock, std::uint64_t intervalMs = 60000, std::size_t namedPeers = 8);

  // Counts a failure from `peer`. Returns whether it is to be logged in
  // full; `summaries` gets the lines of an interval that is over.
  bool Count(const std::string& peer, std::vector<std::string>& summaries);
  // The lines of the interval so far (at a stop).
  std::vector<std::string> Flush();

 private:
  void Summarise(std::vector<std::string>& into);

  Clock& clock_;
  std::uint64_t intervalMs_;
  std::size_t namedPeers_;
  std::mutex mutex_;
  std::uint64_t intervalStartMs_ = 0;
  bool started_ = false;
  std::map<std::string, std::uint64_t> unlogged_;  // named peer: failures counted, not logged
  std::uint64_t othersFailures_ = 0;
  std::set<std::string> others_;  // peers beyond the named ones (bounded)
};

}  // namespace kelvo::web
