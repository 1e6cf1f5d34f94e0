/*
 * Issues and checks short-lived random session values for the event stream, keeping each value's
 * expiry in a map guarded by one mutex. Issue prunes expired values before adding one, and drops
 * the earliest-expiring entry when the map is full. IsLive reads the same map, and CookieValue
 * pulls a named value from a Cookie header.
 */
#include "web/stream_sessions.h"

#include <openssl/rand.h>

#include <array>
#include <cstdio>

#include "web/authorization.h"

namespace kelvo::web {

StreamSessions::StreamSessions(Clock& clock, std::uint64_t lifetimeMs) : clock_(clock), lifetimeMs_(lifetimeMs) {}

std::string StreamSessions::Issue() {
  std::array<unsigned char, 32> bytes{};
  // RAND_bytes returns 1 on success; on anything else nothing is stored and "" is returned.
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) return {};
  std::string value;
  for (unsigned char byte : bytes) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", byte);
    value += hex;
  }
  std::lock_guard lock(mutex_);
  const std::uint64_t now = clock_.NowMs();
  for (auto it = expiries_.begin(); it != expiries_.end();) {
    it = it->second <= now ? expiries_.erase(it) : std::next(it);
  }
  // All sessions share one lifetime, so the earliest expiry is the oldest issued, and the map
  // never exceeds kMaxSessions.
  if (expiries_.size() >= kMaxSessions) {
    auto oldest = expiries_.begin();
    for (auto it = expiries_.begin(); it != expiries_.end(); ++it) {
      if (it->second < oldest->second) oldest = it;
    }
    expiries_.erase(oldest);
  }
  expiries_[value] = now + lifetimeMs_;
  return value;
}

bool StreamSessions::IsLive(std::string_view value) {
  if (value.empty()) return false;
  std::lock_guard lock(mutex_);
  const std::uint64_t now = clock_.NowMs();
  bool live = false;
  // Every entry is compared without stopping early, so the time taken does not depend on which
  // entry matches.
  for (const auto& [known, expiry] : expiries_) {
    // An expiry equal to now is not live, the same boundary at which Issue prunes.
    live = (SecretsEqual(value, known) && expiry > now) || live;
  }
  return live;
}

std::string CookieValue(std::string_view cookieHeader, std::string_view name) {
  while (!cookieHeader.empty()) {
    const std::size_t semicolon = cookieHeader.find(';');
    std::string_view pair = cookieHeader.substr(0, semicolon);
    cookieHeader = semicolon == std::string_view::npos ? std::string_view{} : cookieHeader.substr(semicolon + 1);
    while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
    const std::size_t equals = pair.find('=');
    if (equals != std::string_view::npos && pair.substr(0, equals) == name) {
      return std::string(pair.substr(equals + 1));
    }
  }
  return {};
}

}  // namespace kelvo::web
