/*
 * Reports readiness, stopping and watchdog keep-alives to systemd through sd_notify. It also
 * derives the keep-alive interval from the watchdog timeout; that interval is 0 when no watchdog
 * is enabled.
 */
#include <systemd/sd-daemon.h>

#include <string>

#include "daemon/service_manager.h"

namespace kelvo::daemon {

void SystemdManager::Ready(std::string_view status) {
  const std::string message = "READY=1\nSTATUS=" + std::string(status);
  sd_notify(0, message.c_str());
}

void SystemdManager::Stopping() { sd_notify(0, "STOPPING=1\nSTATUS=stopping"); }

void SystemdManager::Alive() { sd_notify(0, "WATCHDOG=1"); }

std::uint32_t SystemdManager::AliveIntervalMs() {
  std::uint64_t timeoutUs = 0;
  if (sd_watchdog_enabled(0, &timeoutUs) <= 0 || timeoutUs == 0) return 0;
  // Half the timeout, as systemd advises, and at least every 10 ms.
  const std::uint64_t halfMs = timeoutUs / 2000;
  return static_cast<std::uint32_t>(halfMs < 10 ? 10 : (halfMs > 3600000 ? 3600000 : halfMs));
}

}  // namespace kelvo::daemon
