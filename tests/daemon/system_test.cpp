// The service's ties to the system, against the real ones: the service
// manager's notifications through libsystemd over a socket of the test's own
// (as systemd offers it), and the stop signals taken by sigwait.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <thread>

#include "daemon/service_manager.h"
#include "daemon/stop_signals.h"
#include "testing/temp_folder.h"

namespace kelvo::daemon {
namespace {

// A datagram socket where systemd would listen, named by NOTIFY_SOCKET.
class NotifySocket {
 public:
  NotifySocket() {
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = (folder_.Path() / "notify").string();
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    timeval timeout{2, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setenv("NOTIFY_SOCKET", path.c_str(), 1);
  }
  ~NotifySocket() {
    ::unsetenv("NOTIFY_SOCKET");
    ::close(fd_);
  }
  std::string Next() {
    char buffer[512];
    const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string("(nothing)");
  }

 private:
  kelvo::testing::TempFolder folder_;
  int fd_ = -1;
};

TEST(SystemdManager, TellsReadyAliveAndStoppingThroughTheNotifySocket) {
  NotifySocket socket;
  SystemdManager manager;
  manager.Ready("listening on 127.0.0.1:4380");
  EXPECT_EQ(socket.Next(), "READY=1\nSTATUS=listening on 127.0.0.1:4380");
  manager.Alive();
  EXPECT_EQ(socket.Next(), "WATCHDOG=1");
  manager.Stopping();
  EXPECT_EQ(socket.Next(), "STOPPING=1\nSTATUS=stopping");
}

TEST(SystemdManager, AliveIntervalIsHalfTheWatchdogTimeout) {
  ::unsetenv("WATCHDOG_PID");
  SystemdManager manager;
  ::unsetenv("WATCHDOG_USEC");
  EXPECT_EQ(manager.AliveIntervalMs(), 0u);
  ::setenv("WATCHDOG_USEC", "30000000", 1);
  EXPECT_EQ(manager.AliveIntervalMs(), 15000u);
  ::setenv("WATCHDOG_USEC", "4000", 1);
  EXPECT_EQ(manager.AliveIntervalMs(), 10u);
  // A watchdog meant for another process is not ours to feed.
  ::setenv("WATCHDOG_PID", std::to_string(::getpid() + 1).c_str(), 1);
  EXPECT_EQ(manager.AliveIntervalMs(), 0u);
  ::unsetenv("WATCHDOG_PID");
  ::unsetenv("WATCHDOG_USEC");
}

TEST(StopSignals, SigtermAndSigintAreTakenBySigwaitInAnyThread) {
  BlockStopSignals();
  for (const int number : {SIGTERM, SIGINT}) {
    int taken = 0;
    std::thread waiter([&taken] { taken = WaitForStopSignal(); });
    ::kill(::getpid(), number);  // to the process: blocked everywhere, so the waiter takes it
    waiter.join();
    EXPECT_EQ(taken, number);
  }
  // SIGPIPE is ignored: a peer gone mid-answer ends nothing.
  struct sigaction pipe {};
  ASSERT_EQ(::sigaction(SIGPIPE, nullptr, &pipe), 0);
  EXPECT_EQ(pipe.sa_handler, SIG_IGN);
}

}  // namespace
}  // namespace kelvo::daemon
