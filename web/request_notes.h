#pragma once
// What the face keeps about the request a worker thread is serving, beside
// the library's Request and Response, which have no room for it: when its
// first bytes were read, the time its library calls took, the peer it
// came from (known before the library has parsed anything), whether its
// connection must end after the answer, and its target as the gate parsed
// and routed it, so that the handler does not do it again. A worker thread
// serves one request at a time, so the notes are the thread's. Internal to
// the face.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "web/request_target.h"
#include "web/routes.h"

namespace kelvo::web {

// A request that the gate let through: its parsed target and the route it
// names, which takes the request's method.
struct RoutedRequest {
  RequestTarget target;
  Route route;
};

struct RequestNotes {
  std::chrono::steady_clock::time_point arrived{};
  std::uint64_t libraryNs = 0;
  std::string peer;  // numeric address
  // Set when what follows on the connection cannot be trusted to be a
  // request of its own: the head was not understood, or a body was left
  // unread.
  bool endConnection = false;
  std::optional<RoutedRequest> routed;  // set by the gate as it lets the request through
};

// The notes of the request this thread serves.
RequestNotes& ThisThreadsRequest();
// Starts the notes of the next request on this thread: it arrives now,
// from `peer`.
void BeginRequestNotes(const std::string& peer = "");

}  // namespace kelvo::web
