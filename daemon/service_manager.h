#pragma once
// What the service tells the system's service manager: ready, stopping, and
// that it is alive (the watchdog). The daemon's wiring is the only user, so
// that everything else runs without a service manager.
#include <cstdint>
#include <string_view>

namespace kelvo::daemon {

class ServiceManager {
 public:
  virtual ~ServiceManager() = default;
  // Every face is serving; `status` is a line for `systemctl status`.
  virtual void Ready(std::string_view status) = 0;
  virtual void Stopping() = 0;
  // The service is alive: sent from the device thread's heartbeat, so that
  // a library call that hangs stops it.
  virtual void Alive() = 0;
  // How often Alive must come for the manager's watchdog (half its
  // timeout); 0 when there is no watchdog.
  virtual std::uint32_t AliveIntervalMs() = 0;
};

// The manager systemd offers through $NOTIFY_SOCKET; where the service was
// not started by it, every call does nothing.
class SystemdManager final : public ServiceManager {
 public:
  void Ready(std::string_view status) override;
  void Stopping() override;
  void Alive() override;
  std::uint32_t AliveIntervalMs() override;
};

}  // namespace kelvo::daemon
