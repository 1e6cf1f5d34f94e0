/*
 * Bounds the log of failed authentication by counting failures per fixed interval under one mutex.
 * Count first closes an interval that has run its length, summarising it into the caller's list.
 * It then lets a peer's first failure be logged in full while fewer than namedPeers peers are
 * tracked; later failures from that peer, and any from peers beyond those, are only counted. Flush
 * summarises whatever is pending.
 */
#include "web/failure_tally.h"

namespace kelvo::web {
namespace {

// The other peers are counted one by one up to this many, then only summed.
constexpr std::size_t kOtherPeersCounted = 4096;

}  // namespace

FailureTally::FailureTally(Clock& clock, std::uint64_t intervalMs, std::size_t namedPeers)
    : clock_(clock), intervalMs_(intervalMs), namedPeers_(namedPeers) {}

bool FailureTally::Count(const std::string& peer, std::vector<std::string>& summaries) {
  std::lock_guard lock(mutex_);
  const std::uint64_t now = clock_.NowMs();
  // On the first call, or once intervalMs has passed since the interval began, the old interval is
  // summarised and cleared. On the first call the maps are still empty, so this adds no lines.
  if (!started_ || now - intervalStartMs_ >= intervalMs_) {
    Summarise(summaries);
    started_ = true;
    intervalStartMs_ = now;
  }
  if (const auto named = unlogged_.find(peer); named != unlogged_.end()) {
    ++named->second;
    return false;
  }
  // A new named peer starts at 0 because this failure is its full log line. Only later failures
  // are counted, and a peer still at 0 gives no summary line.
  if (unlogged_.size() < namedPeers_) {
    unlogged_.emplace(peer, 0);
    return true;
  }
  ++othersFailures_;
  // The set stops growing at kOtherPeersCounted, while the failure count keeps rising; the summary
  // then says "at least" that many addresses.
  if (others_.size() < kOtherPeersCounted) others_.insert(peer);
  return false;
}

std::vector<std::string> FailureTally::Flush() {
  std::lock_guard lock(mutex_);
  std::vector<std::string> lines;
  Summarise(lines);
  return lines;
}

void FailureTally::Summarise(std::vector<std::string>& into) {
  // Rounds the elapsed time up to whole seconds: 1500 ms gives "2 s", and 0 ms gives "0 s".
  const std::string span = std::to_string((clock_.NowMs() - intervalStartMs_ + 999) / 1000) + " s";
  for (const auto& [peer, count] : unlogged_) {
    if (count > 0) into.push_back("http " + peer + ": " + std::to_string(count) + " more failed tokens in " + span);
  }
  if (othersFailures_ > 0) {
    into.push_back("http: " + std::to_string(othersFailures_) + " failed tokens from " +
                   (others_.size() < kOtherPeersCounted ? "" : "at least ") + std::to_string(others_.size()) +
                   " other addresses in " + span);
  }
  unlogged_.clear();
  others_.clear();
  othersFailures_ = 0;
}

}  // namespace kelvo::web
