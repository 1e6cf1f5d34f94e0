#pragma once
// Everything kelvousbd decides before it touches the access library: the
// command line, the configuration file, the token. A run that ends here
// (help, version, a usage or settings error) has its texts and exit code;
// one that goes on has its settings.
#include <optional>
#include <string>
#include <vector>

#include "daemon/invocation.h"
#include "daemon/start_settings.h"

namespace kelvo::daemon {

// Exit codes of kelvousbd.
inline constexpr int kExitStopped = 0;         // stopped by a signal (also: help, version)
inline constexpr int kExitStartFailed = 1;     // a start-up failure, named on stderr
inline constexpr int kExitUsage = 2;           // the command line is not understood
inline constexpr int kExitLibraryMissing = 30; // the access library cannot be used

struct PreparedRun {
  Invocation::Action action = Invocation::Action::kServe;
  std::optional<StartSettings> start;  // set when the run goes on (serve or forget)
  std::string forgetId;
  int exitCode = kExitStopped;         // when it does not go on
  std::string output;                  // for stdout
  std::string errors;                  // for stderr
};

// The run `arguments` (without the program's name) asks for. Returns the
// settings to go on with, or the exit code and texts to end with: help and
// version on stdout with 0, a usage error and the usage on stderr with 2, a
// wrong setting on stderr with 1.
PreparedRun PrepareRun(const std::vector<std::string>& arguments, const DefaultFiles& defaults);

// "kelvousbd 2.4.0.0" and the licence line.
std::string VersionText();

}  // namespace kelvo::daemon
