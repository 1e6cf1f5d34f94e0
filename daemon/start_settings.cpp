/*
 * Resolves the settings the service starts with. It reads the configuration file when one is
 * named, or when the default file exists, and applies its lines. It then applies the command
 * line's settings over them with ApplySettingsSource, runs the cross-setting checks, and decides
 * the token. Each step returns on the first error as a SettingsError, so every later step sees
 * only settings that passed the earlier ones. DecideToken lets the service run without a token
 * only when every HTTP listen address is loopback.
 */
#include "daemon/start_settings.h"

#include <arpa/inet.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <variant>

#include "daemon/config_file.h"
#include "daemon/token_file.h"

namespace kelvo::daemon {
namespace {

// True when stat succeeds, or when it fails for a reason other than ENOENT or ENOTDIR; a path that
// runs through a plain file, as in file/name, counts as absent too.
bool FileExists(const std::string& path) {
  struct stat status {};
  // Anything but "not there" (no access, say) counts as there, so that
  // reading it names the real problem.
  return ::stat(path.c_str(), &status) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

// The configuration file's settings, or why it cannot be used.
std::variant<std::vector<GivenSetting>, SettingsError> FileSettings(const std::string& path) {
  const std::variant<std::string, ReadError> text = ReadConfigFile(path);
  if (const auto* error = std::get_if<ReadError>(&text)) {
    // ReadConfigFile's message follows the path, giving "the configuration file PATH MESSAGE".
    return SettingsError{"the configuration file " + path + " " + error->message};
  }
  auto parsed = ParseConfigText(std::get<std::string>(text));
  if (const auto* error = std::get_if<ConfigFileError>(&parsed)) {
    // Parse errors use the same "PATH line N" form as each GivenSetting's `where`, so file errors
    // read alike whether they come from parsing or from the settings table.
    return SettingsError{path + " line " + std::to_string(error->line) + " " + error->message};
  }
  std::vector<GivenSetting> settings;
  for (ConfigLine& line : std::get<std::vector<ConfigLine>>(parsed)) {
    // The value is moved out of the parsed line, which is not used again.
    settings.push_back({line.key, std::move(line.value), path + " line " + std::to_string(line.line)});
  }
  return settings;
}

// Returns the first address that is not loopback, or "" when all are, including for an empty list;
// "" means nothing is exposed beyond this machine.
std::string FirstNonLoopback(const std::vector<std::string>& addresses) {
  for (const std::string& address : addresses) {
    if (!IsLoopbackAddress(address)) return address;
  }
  return "";
}

// Fills in the token, or returns the start-up error.
std::string DecideToken(StartSettings& start, const DefaultFiles& defaults) {
  DaemonSettings& settings = start.settings;
  // Checked first: with HTTP off, neither --no-token nor any token file matters, and no token file
  // is read.
  if (settings.httpOff) {
    start.tokenNote = "no HTTP face (--no-http): the boxes are switched through the broker alone";
    return "";
  }
  const std::string exposed = FirstNonLoopback(settings.http.listenAddresses);
  if (settings.noToken) {
    // --no-token is refused as soon as one listen address is not loopback.
    if (!exposed.empty()) {
      return "--no-token is for loopback addresses only, and " + exposed +
             " is none: give --token-file FILE to listen there";
    }
    start.tokenNote = "no token (--no-token): every user of this machine may switch the boxes";
    return "";
  }
  // An explicit token file wins. The default is taken only when it exists, but once taken, a
  // default that cannot be used still yields ReadTokenFile's error.
  std::string file = settings.tokenFile;
  if (file.empty() && FileExists(defaults.token)) file = defaults.token;
  if (file.empty()) {
    if (!exposed.empty()) {
      return "listening on " + exposed + " needs a token, and there is none at " + defaults.token +
             ": give --token-file FILE";
    }
    start.tokenNote = "no token (" + defaults.token +
                      " does not exist): loopback only, every user of this machine may switch the boxes";
    return "";
  }
  std::variant<std::string, ReadError> token = ReadTokenFile(file);
  // ReadTokenFile's message already names the file, so it is returned as it stands.
  if (const auto* error = std::get_if<ReadError>(&token)) return error->message;
  settings.http.token = std::move(std::get<std::string>(token));
  start.tokenNote = "token from " + file;
  return "";
}

}  // namespace

bool IsLoopbackAddress(const std::string& address) {
  unsigned char bytes[16] = {};
  if (inet_pton(AF_INET, address.c_str(), bytes) == 1) return bytes[0] == 127;
  // A name that is not numeric, such as a host name, is not loopback, so it counts as exposed.
  if (inet_pton(AF_INET6, address.c_str(), bytes) != 1) return false;
  static constexpr unsigned char kLoopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  static constexpr unsigned char kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  if (std::equal(bytes, bytes + 16, kLoopback)) return true;
  return std::equal(bytes, bytes + 12, kMappedPrefix) && bytes[12] == 127;
}

std::variant<StartSettings, SettingsError> ResolveStartSettings(const Invocation& invocation,
                                                                const DefaultFiles& defaults) {
  StartSettings start;
  std::string why;
  const bool configGiven = invocation.configFile.has_value();
  // A configuration file named on the command line must be readable; the default one is read only
  // when it exists.
  const std::string configFile = configGiven ? *invocation.configFile : defaults.config;
  if (configGiven || FileExists(configFile)) {
    const auto fromFile = FileSettings(configFile);
    if (const auto* error = std::get_if<SettingsError>(&fromFile)) return *error;
    const auto& lines = std::get<std::vector<GivenSetting>>(fromFile);
    if (why = ApplySettingsSource(start.settings, lines); !why.empty()) return SettingsError{why};
  }
  // The command line is applied after the file, so its values replace the file's.
  if (why = ApplySettingsSource(start.settings, invocation.settings); !why.empty()) return SettingsError{why};
  if (why = CheckSettingsTogether(start.settings); !why.empty()) return SettingsError{why};
  // Runs last because it depends on the listen addresses and the token file after both sources and
  // the checks.
  if (why = DecideToken(start, defaults); !why.empty()) return SettingsError{why};
  return start;
}

}  // namespace kelvo::daemon
