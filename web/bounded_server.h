#pragma once
// The packaged cpp-httplib reads a request's header lines without a bound
// on their number or on their time, accepts with a backlog of 5 into a
// queue without bound, and stops only when every connection has ended by
// itself. These servers keep the library's parsing, routing and answers
// and put our own loop around them: the listening socket is served by a
// ConnectionLoop (per-peer and total bounds, a bounded queue, a real
// backlog), and each connection by a stream of our own over a non-blocking
// socket that hands the library at most `headBytes` of request line and
// headers and `bodyBytes` of body per request, gives the whole request
// `readTimeoutMs` (and a TLS handshake the same), and fails every wait at
// once when the loop stops.
//
// This reaches into the library's internals (its listening socket, its
// timeouts, its request processing, its TLS accept), which differ between
// its releases, so it is held to the one it was written against, Debian
// 12's 0.11.4: another fails the build here rather than running our loop
// over internals it does not know. A release with a header count limit lets
// the per-request stream go, the library's own limits set instead; the
// bounds on connections stay ours. Internal to the face.
#include <httplib.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "web/connection_limits.h"
#include "web/connection_loop.h"

static_assert(std::string_view(CPPHTTPLIB_VERSION) == "0.11.4",
              "web/bounded_server reaches into cpp-httplib 0.11.4's internals: check them against this release");

namespace kelvo::web {

struct ServingRules {
  std::size_t headBytes = 16 * 1024;
  std::size_t bodyBytes = 4096 + 1024;
  LoopRules loop;
};

// A library server whose bound socket our loop serves.
class BoundedListener {
 public:
  virtual ~BoundedListener() = default;
  virtual httplib::Server& Http() = 0;
  // After the library bound the socket: serves it; "" or the reason.
  // `limits` must outlive the serving.
  virtual std::string StartServing(ConnectionLimits& limits) = 0;
  // Stops accepting, ends the connections that wait for a request or are
  // part-way through one, and waits for the answers under way.
  virtual void StopServing() = 0;
};

std::unique_ptr<BoundedListener> MakePlainListener(const ServingRules& rules);
// nullptr when the certificate or its key cannot be used.
std::unique_ptr<BoundedListener> MakeTlsListener(const std::string& certFile, const std::string& keyFile,
                                                 const ServingRules& rules);

}  // namespace kelvo::web
