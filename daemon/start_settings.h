#pragma once
// The settings the service starts with: the configuration file's, the
// command line's over them, and the token decided. This is where "safe by
// default" is decided: without a token the service listens on loopback
// addresses only.
#include <optional>
#include <string>

#include "daemon/daemon_settings.h"
#include "daemon/invocation.h"

namespace kelvo::daemon {

// The files read when the command line names none (tests give others).
struct DefaultFiles {
  std::string config = "/etc/kelvousbd.conf";  // read when it exists
  std::string token = "/etc/kelvousbd/token";  // used when it exists
};

struct StartSettings {
  DaemonSettings settings;  // settings.http.token holds the token when there is one
  std::string tokenNote;    // how the token was chosen, for the log
};

// Whether `address` (numeric) is one of this machine's loopback addresses:
// 127.0.0.0/8, ::1 and IPv4-mapped 127.x.
bool IsLoopbackAddress(const std::string& address);

// The settings to start with, or nullopt with the start-up error in `why`
// (it names the file and line or the option).
std::optional<StartSettings> ResolveStartSettings(const Invocation& invocation, const DefaultFiles& defaults,
                                                  std::string* why);

}  // namespace kelvo::daemon
