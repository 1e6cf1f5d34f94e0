#include "web/bounded_server.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>

#include "web/request_notes.h"

namespace kelvo::web {
namespace {

int Milliseconds(time_t seconds, time_t microseconds) {
  return static_cast<int>(seconds * 1000 + microseconds / 1000);
}

// Whether `sock` is ready for `events` within `timeoutMs`.
bool Ready(int sock, short events, int timeoutMs) {
  pollfd entry{sock, events, 0};
  int result = 0;
  do {
    result = ::poll(&entry, 1, timeoutMs);
  } while (result < 0 && errno == EINTR);
  return result > 0 && (entry.revents & (events | POLLHUP)) != 0;
}

bool Writable(int sock, int timeoutMs) {
  pollfd entry{sock, POLLOUT, 0};
  int result = 0;
  do {
    result = ::poll(&entry, 1, timeoutMs);
  } while (result < 0 && errno == EINTR);
  return result > 0 && (entry.revents & (POLLERR | POLLHUP)) == 0 && (entry.revents & POLLOUT) != 0;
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

// A connection's socket (plain or TLS) as the library reads and writes it,
// buffered, with a budget of bytes per request.
class BudgetStream final : public httplib::Stream {
 public:
  BudgetStream(int sock, SSL* ssl, int readTimeoutMs, int writeTimeoutMs)
      : sock_(sock), ssl_(ssl), readTimeoutMs_(readTimeoutMs), writeTimeoutMs_(writeTimeoutMs) {}

  void Refill(std::size_t budget) { left_ = budget; }
  // Whether a read was refused for the budget: the connection is then ended.
  bool Exhausted() const { return exhausted_; }
  bool HasBuffered() const { return begin_ < end_ || (ssl_ && SSL_pending(ssl_) > 0); }

  bool is_readable() const override { return HasBuffered() || Ready(sock_, POLLIN, readTimeoutMs_); }
  // A peer that is gone (its reset came back after a write) is not writable,
  // so that an event stream to it ends at its next turn.
  bool is_writable() const override { return Writable(sock_, writeTimeoutMs_); }

  ssize_t read(char* ptr, std::size_t size) override {
    if (left_ == 0) {
      exhausted_ = true;  // the request is over its bound
      return -1;
    }
    if (begin_ == end_) {
      if (!is_readable()) return -1;
      const ssize_t got = Receive(buffer_.data(), buffer_.size());
      if (got <= 0) return got;
      begin_ = 0;
      end_ = static_cast<std::size_t>(got);
    }
    const std::size_t taken = std::min({size, end_ - begin_, left_});
    std::copy_n(buffer_.data() + begin_, taken, ptr);
    begin_ += taken;
    left_ -= taken;
    return static_cast<ssize_t>(taken);
  }

  ssize_t write(const char* ptr, std::size_t size) override {
    if (!is_writable()) return -1;
    if (ssl_) {
      const int wrote = SSL_write(ssl_, ptr, static_cast<int>(std::min<std::size_t>(size, 1 << 30)));
      return wrote > 0 ? wrote : -1;
    }
    ssize_t wrote = 0;
    do {
      wrote = ::send(sock_, ptr, size, MSG_NOSIGNAL);
    } while (wrote < 0 && errno == EINTR);
    return wrote;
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
  ssize_t Receive(char* into, std::size_t size) {
    if (ssl_) {
      const int got = SSL_read(ssl_, into, static_cast<int>(size));
      return got > 0 ? got : -1;
    }
    ssize_t got = 0;
    do {
      got = ::recv(sock_, into, size, 0);
    } while (got < 0 && errno == EINTR);
    return got;
  }

  int sock_;
  SSL* ssl_;
  int readTimeoutMs_;
  int writeTimeoutMs_;
  std::array<char, 4096> buffer_{};
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::size_t left_ = 0;
  bool exhausted_ = false;
};

// Waits for the next request on a kept connection, in slices, so that a
// stopping server is noticed; false when none comes in time.
template <typename Running>
bool NextRequestComes(BudgetStream& stream, int sock, int keepAliveMs, Running running) {
  if (stream.HasBuffered()) return true;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(keepAliveMs);
  while (running() && std::chrono::steady_clock::now() < end) {
    if (Ready(sock, POLLIN, 50)) return true;
  }
  return false;
}

void CloseSocket(int sock) {
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
}

// The library's own loop, over our stream: up to `count` requests on the
// connection, each with a fresh budget, until one fails or asks to close.
template <typename Running, typename Process>
void ServeConnection(BudgetStream& stream, int sock, int keepAliveMs, std::size_t count, std::size_t budget,
                     Running running, Process process) {
  while (count > 0 && NextRequestComes(stream, sock, keepAliveMs, running)) {
    BeginRequestNotes();
    stream.Refill(budget);
    bool closed = false;
    if (!process(stream, count == 1, closed) || closed || stream.Exhausted()) return;
    --count;
  }
}

}  // namespace

bool BoundedServer::process_and_close_socket(socket_t sock) {
  BudgetStream stream(sock, nullptr, Milliseconds(read_timeout_sec_, read_timeout_usec_),
                      Milliseconds(write_timeout_sec_, write_timeout_usec_));
  ServeConnection(stream, sock, static_cast<int>(keep_alive_timeout_sec_ * 1000), keep_alive_max_count_, requestBytes_,
                  [this] { return svr_sock_ != INVALID_SOCKET; },
                  [this](httplib::Stream& s, bool last, bool& closed) { return process_request(s, last, closed, nullptr); });
  CloseSocket(sock);
  return true;
}

bool BoundedSslServer::process_and_close_socket(socket_t sock) {
  const int readMs = Milliseconds(read_timeout_sec_, read_timeout_usec_);
  const int writeMs = Milliseconds(write_timeout_sec_, write_timeout_usec_);
  // The handshake blocks on the socket; its timeouts bound it.
  const timeval readTimeout{read_timeout_sec_, static_cast<suseconds_t>(read_timeout_usec_)};
  const timeval writeTimeout{write_timeout_sec_, static_cast<suseconds_t>(write_timeout_usec_)};
  setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &readTimeout, sizeof readTimeout);
  setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, &writeTimeout, sizeof writeTimeout);
  SSL* ssl = SSL_new(ssl_context());
  if (ssl && SSL_set_fd(ssl, sock) == 1 && SSL_accept(ssl) == 1) {
    BudgetStream stream(sock, ssl, readMs, writeMs);
    const std::function<void(httplib::Request&)> setup = [ssl](httplib::Request& req) { req.ssl = ssl; };
    ServeConnection(stream, sock, static_cast<int>(keep_alive_timeout_sec_ * 1000), keep_alive_max_count_,
                    requestBytes_, [this] { return svr_sock_ != INVALID_SOCKET; },
                    [this, &setup](httplib::Stream& s, bool last, bool& closed) {
                      return process_request(s, last, closed, setup);
                    });
    SSL_shutdown(ssl);
  }
  SSL_free(ssl);
  CloseSocket(sock);
  return true;
}

}  // namespace kelvo::web
