#pragma once
// The page's way into the event stream when a token is set: a browser's
// EventSource cannot send an Authorization header, so the page trades the
// token (POST /api/v1/session, with the header) for a random session value
// in a cookie that is HttpOnly, SameSite=Strict, limited to the events path
// and short-lived. The value opens event streams only: it never authorizes
// an action, so the cookie cannot be used for cross-site requests that
// switch anything.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "base/clock.h"

namespace kelvo::web {

class StreamSessions {
 public:
  static constexpr std::size_t kMaxSessions = 64;

  StreamSessions(Clock& clock, std::uint64_t lifetimeMs);

  // A new session value (64 hex digits from the system's random source), or
  // "" when no random bytes could be had. The oldest session goes when
  // kMaxSessions are live.
  std::string Issue();
  // Whether `value` is a live session (compared in constant time).
  bool IsLive(std::string_view value);
  std::uint64_t LifetimeMs() const { return lifetimeMs_; }

 private:
  Clock& clock_;
  std::uint64_t lifetimeMs_;
  std::mutex mutex_;
  std::map<std::string, std::uint64_t> expiries_;  // value -> end on the clock
};

// The value of the cookie `name` in a Cookie header; "" when absent.
std::string CookieValue(std::string_view cookieHeader, std::string_view name);

}  // namespace kelvo::web
