#pragma once
// The one table of settings that the configuration file and the command line
// share: a file line "listen = ::1" and the option "--listen ::1" are the
// same setting, checked by the same rule, so that both say the same about a
// wrong value.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "daemon/daemon_settings.h"

namespace kelvo::daemon {

// One setting as it was given.
struct GivenSetting {
  std::string name;                  // the option's name without "--" ("listen")
  std::optional<std::string> value;  // none for a flag given on the command line
  std::string where;                 // for messages: "--listen" or "/etc/kelvousbd.conf line 3"
};

enum class SettingKind { kValue, kFlag };

// Whether `name` is a setting, and whether it takes a value; nullopt for an
// unknown name.
std::optional<SettingKind> KindOfSetting(std::string_view name);

// The settings' option names with their argument, one per line, for the usage text.
std::string SettingsUsage();

// Applies one source's settings (the file's, then the command line's) over
// `settings`. A repeatable setting's first value in a source replaces the
// list it had, so the command line's listen addresses replace the file's and
// the file's replace the defaults. Returns "" or the first wrong setting's
// message, which starts with its `where`.
std::string ApplySettingsSource(DaemonSettings& settings, const std::vector<GivenSetting>& source);

// The checks across settings once every source is applied (TLS files in
// pairs, broker options without a broker): "" or the message.
std::string CheckSettingsTogether(const DaemonSettings& settings);

}  // namespace kelvo::daemon
