/*
 * Counts open connections per peer and in total under one mutex, so that several threads can take
 * and give back places at once; each TryTake that succeeds must be matched by one Give.
 */
#include "web/connection_limits.h"

#include <algorithm>

namespace kelvo::web {

std::size_t ConnectionTotalFor(std::size_t descriptorLimit, std::size_t ceiling) {
  // A limit of 1024 leaves 896, which a ceiling of 512 cuts to 512; a limit of 128 or less leaves
  // 1.
  const std::size_t free = descriptorLimit > kReservedDescriptors ? descriptorLimit - kReservedDescriptors : 1;
  return std::max<std::size_t>(1, std::min(free, ceiling));
}

bool ConnectionLimits::TryTake(const std::string& peer) {
  std::lock_guard lock(mutex_);
  if (open_ >= rules_.total) return false;
  std::size_t& held = perPeer_[peer];
  if (held >= rules_.perPeer) return false;
  ++held;
  ++open_;
  return true;
}

void ConnectionLimits::Give(const std::string& peer) {
  std::lock_guard lock(mutex_);
  const auto found = perPeer_.find(peer);
  if (found == perPeer_.end()) return;
  if (--found->second == 0) perPeer_.erase(found);
  --open_;
}

std::size_t ConnectionLimits::Open() const {
  std::lock_guard lock(mutex_);
  return open_;
}

}  // namespace kelvo::web
