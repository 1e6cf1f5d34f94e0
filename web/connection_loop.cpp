#include "web/connection_loop.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace kelvo::web {
namespace {

constexpr char kBusy[] =
    "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nRetry-After: 1\r\nConnection: close\r\n\r\n";
// After the process runs out of descriptors, accepting pauses this long
// rather than spinning on the error.
constexpr int kOutOfDescriptorsPauseMs = 100;

std::string NumericPeer(const sockaddr_storage& address, socklen_t length) {
  std::array<char, NI_MAXHOST> host{};
  if (getnameinfo(reinterpret_cast<const sockaddr*>(&address), length, host.data(), host.size(), nullptr, 0,
                  NI_NUMERICHOST) != 0) {
    return "?";
  }
  std::string text = host.data();
  // An IPv4 peer of an IPv6 socket is the same peer as over IPv4.
  if (text.rfind("::ffff:", 0) == 0 && text.find('.') != std::string::npos) text.erase(0, 7);
  return text;
}

}  // namespace

ConnectionLoop::ConnectionLoop(int listenSock, ConnectionLimits& limits, LoopRules rules, Serve serve)
    : listenSock_(listenSock), limits_(limits), rules_(rules), serve_(std::move(serve)) {}

ConnectionLoop::~ConnectionLoop() {
  Stop();
  if (stopFd_ >= 0) ::close(stopFd_);
}

std::string ConnectionLoop::Start() {
  stopFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (stopFd_ < 0) return std::string("eventfd: ") + std::strerror(errno);
  // The library listened with a backlog of 5: connections beyond it waited
  // for the client's SYN retry, a second or more.
  if (::listen(listenSock_, rules_.backlog) != 0) return std::string("listen: ") + std::strerror(errno);
  ::fcntl(listenSock_, F_SETFL, ::fcntl(listenSock_, F_GETFL) | O_NONBLOCK);
  for (int i = 0; i < rules_.workers; ++i) workers_.emplace_back([this] { Work(); });
  acceptor_ = std::thread([this] { AcceptLoop(); });
  return "";
}

void ConnectionLoop::Stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ && !acceptor_.joinable() && workers_.empty()) return;
    stopping_ = true;
  }
  if (stopFd_ >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(stopFd_, &one, sizeof one);
  }
  ready_.notify_all();
  if (acceptor_.joinable()) acceptor_.join();
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
  std::deque<Connection> left;
  {
    std::lock_guard lock(mutex_);
    left.swap(waiting_);
  }
  for (const Connection& connection : left) {
    ::close(connection.sock);
    limits_.Give(connection.peer);
  }
  if (listenSock_ >= 0) ::close(listenSock_);
  listenSock_ = -1;
}

void ConnectionLoop::AcceptLoop() {
  for (;;) {
    pollfd fds[2] = {{listenSock_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    const int ready = ::poll(fds, 2, -1);
    if (ready < 0 && errno != EINTR) return;
    if ((fds[1].revents & POLLIN) != 0) return;
    if ((fds[0].revents & POLLIN) != 0) AcceptReady();
  }
}

// Everything the kernel queued, until it has none.
void ConnectionLoop::AcceptReady() {
  for (;;) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    const int sock = ::accept4(listenSock_, reinterpret_cast<sockaddr*>(&address), &length,
                               SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (sock < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        pollfd stop{stopFd_, POLLIN, 0};
        ::poll(&stop, 1, kOutOfDescriptorsPauseMs);
      }
      return;
    }
    // The library's reads and writes wait with select(), which takes no
    // descriptor past FD_SETSIZE.
    if (sock >= FD_SETSIZE) {
      ::close(sock);
      continue;
    }
    Admit(sock, NumericPeer(address, length));
  }
}

void ConnectionLoop::Admit(int sock, const std::string& peer) {
  if (!limits_.TryTake(peer)) return Refuse(sock);
  {
    std::lock_guard lock(mutex_);
    if (waiting_.size() < rules_.waiting) {
      waiting_.push_back(Connection{sock, peer, stopFd_});
      ready_.notify_one();
      return;
    }
  }
  limits_.Give(peer);
  Refuse(sock);
}

// A fresh socket's send buffer takes the short answer without waiting.
void ConnectionLoop::Refuse(int sock) {
  if (rules_.plainRefusal) {
    [[maybe_unused]] const ssize_t sent = ::send(sock, kBusy, sizeof kBusy - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
  }
  ::close(sock);
}

void ConnectionLoop::Work() {
  for (;;) {
    Connection connection;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
      if (stopping_) return;
      connection = waiting_.front();
      waiting_.pop_front();
    }
    serve_(connection);
    ::close(connection.sock);
    limits_.Give(connection.peer);
  }
}

}  // namespace kelvo::web
