#pragma once
// How many connections the face holds at once: per peer address (so that
// one peer, however many connections it opens, leaves room for the others)
// and in total (so that connections never take the descriptors the access
// library and the broker's client need). Shared by every listen address of
// one face. Internal to the face.
#include <cstddef>
#include <map>
#include <mutex>
#include <string>

namespace kelvo::web {

struct ConnectionRules {
  std::size_t perPeer = 16;
  std::size_t total = 512;
};

// The descriptors kept free of connections, beside the ones open at start.
inline constexpr std::size_t kReservedDescriptors = 128;

// The total for a process whose descriptor limit is `descriptorLimit`: the
// limit less the reserve, never above `ceiling`, at least one.
std::size_t ConnectionTotalFor(std::size_t descriptorLimit, std::size_t ceiling);

class ConnectionLimits {
 public:
  explicit ConnectionLimits(ConnectionRules rules) : rules_(rules) {}

  // Takes a place for a connection from `peer`: false when the peer or the
  // total is at its bound (nothing is taken then).
  bool TryTake(const std::string& peer);
  // Gives back a place that TryTake gave.
  void Give(const std::string& peer);
  std::size_t Open() const;
  const ConnectionRules& Rules() const { return rules_; }

 private:
  ConnectionRules rules_;
  mutable std::mutex mutex_;
  std::map<std::string, std::size_t> perPeer_;
  std::size_t open_ = 0;
};

}  // namespace kelvo::web
