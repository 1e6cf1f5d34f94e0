/*
 * Turns kelvousbd's arguments into an Invocation in one pass. Each argument must be "-h" or
 * "--name" with an optional "=value"; a name that takes a value and has none after "=" takes the
 * next argument. The four program options are kept in the Invocation's own fields; every other
 * known name becomes a GivenSetting marked "--name", left for the settings table to check and
 * apply.
 */
#include "daemon/invocation.h"

#include <variant>

namespace kelvo::daemon {
namespace {

struct Cut {
  std::string name;                  // without "--"
  std::optional<std::string> value;  // given after "="
};

Cut CutOption(const std::string& argument) {
  // The caller has checked the "--" prefix. "--port=4380" gives {"port", "4380"}; "--mqtt=" gives
  // an empty value, not none.
  const std::string body = argument.substr(2);
  const std::size_t equals = body.find('=');
  if (equals == std::string::npos) return {body, std::nullopt};
  return {body.substr(0, equals), body.substr(equals + 1)};
}

bool IsProgramOption(const std::string& name) {
  return name == "config" || name == "forget" || name == "help" || name == "version";
}

}  // namespace

std::variant<Invocation, UsageError> ParseInvocation(const std::vector<std::string>& arguments) {
  Invocation invocation;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "-h") {
      invocation.action = Invocation::Action::kHelp;
      continue;
    }
    // Refuses "--" alone and any single-dash argument other than -h.
    if (argument.size() < 3 || argument.compare(0, 2, "--") != 0) {
      return UsageError{"\"" + argument + "\" is not an option"};
    }
    Cut cut = CutOption(argument);
    // --config and --forget take values, like every table setting that is not a flag.
    const bool flag = cut.name == "help" || cut.name == "version" ||
                      KindOfSetting(cut.name) == SettingKind::kFlag;
    if (!IsProgramOption(cut.name) && !KindOfSetting(cut.name)) {
      return UsageError{"there is no option --" + cut.name};
    }
    if (flag && cut.value) return UsageError{"--" + cut.name + " takes no value"};
    // The next argument is taken whatever it looks like: "--port --no-http" makes "--no-http" the
    // port's value.
    if (!flag && !cut.value) {
      if (i + 1 == arguments.size()) return UsageError{"--" + cut.name + " needs a value"};
      cut.value = arguments[++i];
    }
    if (cut.name == "help") {
      invocation.action = Invocation::Action::kHelp;
    } else if (cut.name == "version") {
      // --help wins over --version in either order.
      if (invocation.action != Invocation::Action::kHelp) invocation.action = Invocation::Action::kVersion;
    } else if (cut.name == "config") {
      if (invocation.configFile) return UsageError{"--config is given more than once"};
      invocation.configFile = *cut.value;
    } else if (cut.name == "forget") {
      if (!invocation.forgetId.empty()) return UsageError{"--forget is given more than once"};
      if (cut.value->empty()) return UsageError{"--forget needs a box's id"};
      invocation.forgetId = *cut.value;
    } else {
      invocation.settings.push_back({cut.name, cut.value, "--" + cut.name});
    }
  }
  // --forget turns the run into a forget only when neither --help nor --version was given.
  if (!invocation.forgetId.empty() && invocation.action == Invocation::Action::kServe) {
    invocation.action = Invocation::Action::kForget;
  }
  return invocation;
}

// The table's lines are set between --config and --forget, in the table's order.
std::string UsageText() {
  return "Usage: kelvousbd [OPTION]...\n"
         "Serves the KelvoUSB boxes over HTTP (and MQTT) until it gets SIGTERM or SIGINT.\n"
         "\n"
         "  --config FILE                 settings file (default /etc/kelvousbd.conf when it exists);\n"
         "                                \"key = value\" lines with the options' names, # comments;\n"
         "                                the command line wins over the file\n" +
         SettingsUsage() +
         "  --forget ID                   remove the box ID from the broker's retained topics, and end\n"
         "  -h, --help                    this text\n"
         "  --version                     the version\n"
         "\n"
         "Exit status: 0 stopped by a signal, 1 start-up failure, 2 usage, 30 access library missing.\n";
}

}  // namespace kelvo::daemon
