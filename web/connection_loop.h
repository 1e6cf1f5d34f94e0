#pragma once
// The accept loop and the worker threads of one listening socket. Every
// connection takes its place in the face's ConnectionLimits when it is
// accepted, or is refused at once (503 where the listener speaks plain
// HTTP); the accepted wait in a bounded queue for a worker. Stop wakes
// every wait on the stop descriptor the workers' reads also poll, so that
// kept and half-read connections end at once. Internal to the face.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "web/connection_limits.h"

namespace kelvo::web {

struct LoopRules {
  int workers = 8;
  std::size_t waiting = 64;  // accepted connections that wait for a worker
  int backlog = 1024;        // the kernel's queue of connections not yet accepted
  bool plainRefusal = true;  // refused connections hear a 503 (not on TLS)
};

// One accepted connection as a worker serves it.
struct Connection {
  int sock = -1;
  std::string peer;  // numeric address
  int stopFd = -1;   // readable once the loop stops
};

class ConnectionLoop {
 public:
  using Serve = std::function<void(const Connection&)>;

  // `listenSock` is bound and listening; the loop takes it over (closes it
  // at Stop). `limits` must outlive the loop.
  ConnectionLoop(int listenSock, ConnectionLimits& limits, LoopRules rules, Serve serve);
  ~ConnectionLoop();
  ConnectionLoop(const ConnectionLoop&) = delete;
  ConnectionLoop& operator=(const ConnectionLoop&) = delete;

  // Starts accepting; "" or the reason.
  std::string Start();
  // Stops accepting, wakes every worker's waits, closes what waits for a
  // worker and joins the threads; safe to call twice.
  void Stop();

 private:
  void AcceptLoop();
  void AcceptReady();
  void Admit(int sock, const std::string& peer);
  void Refuse(int sock);
  void Work();

  int listenSock_;
  ConnectionLimits& limits_;
  LoopRules rules_;
  Serve serve_;
  int stopFd_ = -1;

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Connection> waiting_;
  bool stopping_ = false;

  std::thread acceptor_;
  std::vector<std::thread> workers_;
};

}  // namespace kelvo::web
