#pragma once
// What the HTTP face is told at start: where to listen, how to authenticate,
// TLS, the names it answers to, and the limits that keep it safe.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvo::web {

struct HttpSettings {
  // Addresses to bind, numeric IPv4 or IPv6 ("127.0.0.1", "::1").
  std::vector<std::string> listenAddresses{"127.0.0.1", "::1"};
  int port = 4380;                  // 0: a free port chosen by the system (tests)
  std::optional<std::string> token; // none: no authentication (loopback only)
  std::string tlsCertFile;          // both set: HTTPS only
  std::string tlsKeyFile;
  // Host header values accepted beside the listen addresses, "localhost" and
  // the machine's own name (DNS rebinding); compared without the port.
  std::vector<std::string> hostNames;
  std::size_t maxBodyBytes = 4096;
  int readTimeoutSeconds = 5;
  int writeTimeoutSeconds = 5;
  int maxEventClients = 32;
  // Threads per listen address for ordinary requests (each event stream
  // holds one more): the bound on connections served at once.
  int workerThreads = 8;
  // Connections one peer address may hold at once (event streams and
  // kept-alive ones among them), and all peers together (lowered to what
  // the process's descriptor limit leaves); beyond, a connection is
  // answered 503 and closed at once.
  std::size_t maxConnectionsPerPeer = 16;
  std::size_t maxConnections = 512;
  // Accepted connections that wait for a thread, per listen address, and
  // the kernel's queue of connections not yet accepted.
  std::size_t waitingConnections = 64;
  int listenBacklog = 1024;
  std::uint32_t eventKeepAliveMs = 15000;   // a comment on an idle event stream
  std::uint32_t pageSessionMs = 3600000;    // how long the page's event-stream cookie lives
};

}  // namespace kelvo::web
