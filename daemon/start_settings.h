#pragma once
// The settings the service starts with: the configuration file's, the
// command line's over them, and the token decided. This is where "safe by
// default" is decided: without a token the service listens on loopback
// addresses only.
#include <string>
#include <variant>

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

// Why the settings cannot be used: the message names the file and line or
// the option.
struct SettingsError {
  std::string message;
};

// The settings to start with, or why there are none.
std::variant<StartSettings, SettingsError> ResolveStartSettings(const Invocation& invocation,
                                                                const DefaultFiles& defaults);

}  // namespace kelvo::daemon
