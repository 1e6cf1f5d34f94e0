#include "web/bounded_server.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string_view>
#include <utility>

#include "web/request_notes.h"

namespace kelvo::web {

// The loop below calls the library's protected process_request() and takes
// over its listening socket; both are internals of this release.
static_assert(std::string_view(CPPHTTPLIB_VERSION) == "0.11.4",
              "bounded_server relies on cpp-httplib 0.11.4's internals: check process_request and svr_sock_");

namespace {

using Clock = std::chrono::steady_clock;

int Milliseconds(time_t seconds, time_t microseconds) {
  return static_cast<int>(seconds * 1000 + microseconds / 1000);
}

int MsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Whether `sock` is ready for `events` before `deadline`; false at once
// when the loop stops. A hang-up or an error counts as ready, so that the
// call that follows sees it.
bool WaitFor(int sock, int stopFd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd fds[2] = {{sock, events, 0}, {stopFd, POLLIN, 0}};
    const int ready = ::poll(fds, 2, MsUntil(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (fds[1].revents & POLLIN) != 0) return false;
    return (fds[0].revents & (events | POLLHUP | POLLERR)) != 0;
  }
}

void NumericAddress(const sockaddr_storage& address, socklen_t length, std::string& ip, int& port) {
  std::array<char, NI_MAXHOST> host{};
  std::array<char, NI_MAXSERV> service{};
  if (getnameinfo(reinterpret_cast<const sockaddr*>(&address), length, host.data(), host.size(), service.data(),
                  service.size(), NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
    ip = host.data();
    port = std::atoi(service.data());
  }
}

// Where a request's head ends: the first empty line (CRLF alone) after
// the request line. The library reads the head a byte at a time, so every
// byte it takes passes here.
class HeadEnd {
 public:
  void Reset() { *this = HeadEnd{}; }
  bool Reached() const { return reached_; }
  void Take(char c) {
    if (reached_) return;
    if (c == '\n') {
      if (lineLength_ == 1 && previous_ == '\r' && lines_ > 0) reached_ = true;
      ++lines_;
      lineLength_ = 0;
    } else {
      ++lineLength_;
    }
    previous_ = c;
  }

 private:
  bool reached_ = false;
  std::size_t lines_ = 0;
  std::size_t lineLength_ = 0;
  char previous_ = 0;
};

struct StreamTimes {
  int readMs;   // the whole request's reading
  int writeMs;  // each write's progress
};

// A connection's non-blocking socket (plain or TLS) as the library reads
// and writes it, buffered, with budgets of bytes and time per request.
class BudgetStream final : public httplib::Stream {
 public:
  BudgetStream(const Connection& connection, SSL* ssl, StreamTimes times, const ServingRules& rules)
      : sock_(connection.sock), stopFd_(connection.stopFd), ssl_(ssl), times_(times), rules_(rules) {}

  // A new request begins: fresh budgets, and its time runs from now.
  void BeginRequest() {
    headLeft_ = rules_.headBytes;
    bodyLeft_ = rules_.bodyBytes;
    head_.Reset();
    readDeadline_ = Clock::now() + std::chrono::milliseconds(times_.readMs);
  }
  // Whether a read was refused for a budget: the connection is then ended.
  bool Exhausted() const { return exhausted_; }
  bool HasBuffered() const { return begin_ < end_ || (ssl_ && SSL_pending(ssl_) > 0); }
  // Waits up to `ms` for the next request's first bytes.
  bool NextRequestComes(int ms) {
    return HasBuffered() || WaitFor(sock_, stopFd_, POLLIN, Clock::now() + std::chrono::milliseconds(ms));
  }

  bool is_readable() const override { return HasBuffered() || WaitFor(sock_, stopFd_, POLLIN, readDeadline_); }
  // A peer that is gone (its reset came back after a write) is not writable,
  // so that an event stream to it ends at its next turn.
  bool is_writable() const override {
    pollfd fds[2] = {{sock_, POLLOUT, 0}, {stopFd_, POLLIN, 0}};
    int ready = 0;
    do {
      ready = ::poll(fds, 2, times_.writeMs);
    } while (ready < 0 && errno == EINTR);
    return ready > 0 && (fds[1].revents & POLLIN) == 0 && (fds[0].revents & (POLLERR | POLLHUP)) == 0 &&
           (fds[0].revents & POLLOUT) != 0;
  }

  ssize_t read(char* ptr, std::size_t size) override {
    std::size_t& left = head_.Reached() ? bodyLeft_ : headLeft_;
    if (left == 0) {
      exhausted_ = true;  // the request is over its bound
      return -1;
    }
    if (begin_ == end_) {
      const ssize_t got = Receive(buffer_.data(), buffer_.size());
      if (got <= 0) return got;
      begin_ = 0;
      end_ = static_cast<std::size_t>(got);
    }
    const std::size_t taken = std::min({size, end_ - begin_, left});
    if (!head_.Reached()) {
      for (std::size_t i = 0; i < taken; ++i) head_.Take(buffer_[begin_ + i]);
    }
    std::copy_n(buffer_.data() + begin_, taken, ptr);
    begin_ += taken;
    left -= taken;
    return static_cast<ssize_t>(taken);
  }

  ssize_t write(const char* ptr, std::size_t size) override {
    const auto deadline = Clock::now() + std::chrono::milliseconds(times_.writeMs);
    for (;;) {
      if (ssl_) {
        const int wrote = SSL_write(ssl_, ptr, static_cast<int>(std::min<std::size_t>(size, 1 << 30)));
        if (wrote > 0) return wrote;
        if (!WaitForTls(SSL_get_error(ssl_, wrote), deadline)) return -1;
        continue;
      }
      const ssize_t wrote = ::send(sock_, ptr, size, MSG_NOSIGNAL);
      if (wrote >= 0) return wrote;
      if (errno == EINTR) continue;
      if ((errno != EAGAIN && errno != EWOULDBLOCK) || !WaitFor(sock_, stopFd_, POLLOUT, deadline)) return -1;
    }
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getpeername(sock_, reinterpret_cast<sockaddr*>(&address), &length) == 0) NumericAddress(address, length, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(sock_, reinterpret_cast<sockaddr*>(&address), &length) == 0) NumericAddress(address, length, ip, port);
  }
  socket_t socket() const override { return sock_; }

 private:
  // After a TLS call that could not go on: waits for what it needs.
  bool WaitForTls(int error, Clock::time_point deadline) const {
    if (error == SSL_ERROR_WANT_READ) return WaitFor(sock_, stopFd_, POLLIN, deadline);
    if (error == SSL_ERROR_WANT_WRITE) return WaitFor(sock_, stopFd_, POLLOUT, deadline);
    return false;
  }

  ssize_t Receive(char* into, std::size_t size) {
    for (;;) {
      if (ssl_) {
        const int got = SSL_read(ssl_, into, static_cast<int>(size));
        if (got > 0) return got;
        if (!WaitForTls(SSL_get_error(ssl_, got), readDeadline_)) return -1;
        continue;
      }
      const ssize_t got = ::recv(sock_, into, size, 0);
      if (got >= 0) return got;
      if (errno == EINTR) continue;
      if ((errno != EAGAIN && errno != EWOULDBLOCK) || !WaitFor(sock_, stopFd_, POLLIN, readDeadline_)) return -1;
    }
  }

  int sock_;
  int stopFd_;
  SSL* ssl_;
  StreamTimes times_;
  const ServingRules& rules_;
  std::array<char, 4096> buffer_{};
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::size_t headLeft_ = 0;
  std::size_t bodyLeft_ = 0;
  HeadEnd head_;
  Clock::time_point readDeadline_{};
  bool exhausted_ = false;
};

// The library's request loop, over our stream: up to `count` requests on
// the connection, until one fails, asks to close, or leaves what follows
// it untrustworthy (the face notes that).
template <typename Process>
void ServeRequests(BudgetStream& stream, const Connection& connection, int keepAliveMs, std::size_t count,
                   Process process) {
  while (count > 0 && stream.NextRequestComes(keepAliveMs)) {
    BeginRequestNotes(connection.peer);
    stream.BeginRequest();
    bool closed = false;
    if (!process(stream, count == 1, closed) || closed || stream.Exhausted()) return;
    if (ThisThreadsRequest().endConnection) return;
    --count;
  }
}

void EndConnection(int sock) { ::shutdown(sock, SHUT_RDWR); }

// The loop serves the socket the library bound. The library's own member
// stays set while it serves: the library takes an invalid one for a server
// shutting down and ends the answers it is writing (an event stream's among
// them), which is what a stop wants.
std::string StartLoop(std::unique_ptr<ConnectionLoop>& loop, std::atomic<socket_t>& bound, ConnectionLimits& limits,
                      const LoopRules& rules, ConnectionLoop::Serve serve) {
  if (bound == INVALID_SOCKET) return "the address is not bound";
  loop = std::make_unique<ConnectionLoop>(bound.load(), limits, rules, std::move(serve));
  return loop->Start();
}

void StopLoop(std::unique_ptr<ConnectionLoop>& loop, std::atomic<socket_t>& bound) {
  if (!loop) return;
  bound = INVALID_SOCKET;
  loop->Stop();
}

// What a plain and a TLS listener share: the library's server, served by
// the loop. A listener that derives from it stops the loop in its own
// destructor, before the workers could call into a part already gone.
template <typename Library>
class LoopListener : public Library, public BoundedListener {
 public:
  template <typename... Arguments>
  explicit LoopListener(const ServingRules& rules, Arguments&&... arguments)
      : Library(std::forward<Arguments>(arguments)...), rules_(rules) {}

  httplib::Server& Http() override { return *this; }
  std::string StartServing(ConnectionLimits& limits) override {
    return StartLoop(loop_, this->svr_sock_, limits, rules_.loop,
                     [this](const Connection& connection) { Serve(connection); });
  }
  void StopServing() override { StopLoop(loop_, this->svr_sock_); }

 protected:
  virtual void Serve(const Connection& connection) = 0;
  StreamTimes Times() const {
    return {Milliseconds(this->read_timeout_sec_, this->read_timeout_usec_),
            Milliseconds(this->write_timeout_sec_, this->write_timeout_usec_)};
  }
  int KeepAliveMs() const { return static_cast<int>(this->keep_alive_timeout_sec_ * 1000); }

  ServingRules rules_;

 private:
  std::unique_ptr<ConnectionLoop> loop_;
};

class PlainListener final : public LoopListener<httplib::Server> {
 public:
  explicit PlainListener(const ServingRules& rules) : LoopListener(rules) {}
  ~PlainListener() override { StopServing(); }

 private:
  void Serve(const Connection& connection) override {
    BudgetStream stream(connection, nullptr, Times(), rules_);
    ServeRequests(stream, connection, KeepAliveMs(), keep_alive_max_count_,
                  [this](httplib::Stream& s, bool last, bool& closed) {
                    return process_request(s, last, closed, nullptr);
                  });
    EndConnection(connection.sock);
  }
};

class TlsListener final : public LoopListener<httplib::SSLServer> {
 public:
  TlsListener(const std::string& certFile, const std::string& keyFile, const ServingRules& rules)
      : LoopListener(rules, certFile.c_str(), keyFile.c_str()) {
    rules_.loop.plainRefusal = false;
  }
  ~TlsListener() override { StopServing(); }

 private:
  // The handshake as one wait: a peer that drips it is ended when the
  // request's read time is over.
  static bool Handshake(SSL* ssl, const Connection& connection, int ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      const int result = SSL_accept(ssl);
      if (result == 1) return true;
      const int error = SSL_get_error(ssl, result);
      const short events = error == SSL_ERROR_WANT_READ ? POLLIN : error == SSL_ERROR_WANT_WRITE ? POLLOUT : 0;
      if (events == 0 || !WaitFor(connection.sock, connection.stopFd, events, deadline)) return false;
    }
  }

  void Serve(const Connection& connection) override {
    const StreamTimes times = Times();
    SSL* ssl = SSL_new(ssl_context());
    if (ssl && SSL_set_fd(ssl, connection.sock) == 1 && Handshake(ssl, connection, times.readMs)) {
      BudgetStream stream(connection, ssl, times, rules_);
      const std::function<void(httplib::Request&)> setup = [ssl](httplib::Request& req) { req.ssl = ssl; };
      ServeRequests(stream, connection, KeepAliveMs(), keep_alive_max_count_,
                    [this, &setup](httplib::Stream& s, bool last, bool& closed) {
                      return process_request(s, last, closed, setup);
                    });
      SSL_shutdown(ssl);
    }
    SSL_free(ssl);
    EndConnection(connection.sock);
  }
};

}  // namespace

std::unique_ptr<BoundedListener> MakePlainListener(const ServingRules& rules) {
  return std::make_unique<PlainListener>(rules);
}

std::unique_ptr<BoundedListener> MakeTlsListener(const std::string& certFile, const std::string& keyFile,
                                                 const ServingRules& rules) {
  auto listener = std::make_unique<TlsListener>(certFile, keyFile, rules);
  if (!listener->Http().is_valid()) return nullptr;
  return listener;
}

}  // namespace kelvo::web
