#pragma once
// kelvousbd's command line: the program's own options (--config, --forget,
// --help, --version) and the settings, which the settings table checks.
// Only the form is checked here; a wrong value is the table's to name.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "daemon/settings_table.h"

namespace kelvo::daemon {

struct Invocation {
  enum class Action { kServe, kHelp, kVersion, kForget };
  Action action = Action::kServe;
  std::optional<std::string> configFile;  // --config FILE
  std::string forgetId;                   // --forget ID
  std::vector<GivenSetting> settings;     // in the order given
};

struct UsageError {
  std::string message;  // names the option, for stderr above the usage text
};

// `arguments` without the program's name. Options take their value as the
// next argument or after "=" ("--port 4380", "--port=4380"). Returns the
// invocation, or the usage error (unknown option, a missing value, a value
// for a flag, an argument that is no option).
std::variant<Invocation, UsageError> ParseInvocation(const std::vector<std::string>& arguments);

// The usage text for --help and usage errors.
std::string UsageText();

}  // namespace kelvo::daemon
