// The configuration file: any bytes cut into settings lines, and those lines
// applied through the settings table (numbers, addresses, broker URLs,
// topics), as kelvousbd reads /etc/kelvousbd.conf at start.
//
// Input: the file's bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <variant>

#include "daemon/config_file.h"
#include "daemon/settings_table.h"
#include "fuzz/fuzz_support.h"

namespace {

using kelvo::fuzz::Require;
namespace daemon = kelvo::daemon;

// The key syntax checked independently: a lowercase letter first, then lowercase letters, digits
// or '-'. For example "a-1" passes, while "1a", "A" and "a_b" fail.
bool IsKey(const std::string& key) {
  if (key.empty() || key.front() < 'a' || key.front() > 'z') return false;
  for (const char c : key) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parsed = daemon::ParseConfigText(text);
  if (const auto* error = std::get_if<daemon::ConfigFileError>(&parsed)) {
    Require(error->line >= 1, "an error names a line of the file");
    Require(!error->message.empty(), "an error says what is wrong");
    return 0;
  }
  std::vector<daemon::GivenSetting> given;
  // Starting at 0 means the first line must be at least 1. Strictly rising numbers mean no file
  // line yields two settings.
  int previous = 0;
  for (const daemon::ConfigLine& line : std::get<std::vector<daemon::ConfigLine>>(parsed)) {
    Require(line.line > previous, "lines come in file order");
    previous = line.line;
    Require(IsKey(line.key), "a key is a letter, then letters, digits and '-'");
    Require(line.value.find('\n') == std::string::npos, "a value is one line");
    // Each setting is labelled "line N" so that a problem found while applying can be checked to
    // name its line.
    given.push_back({line.key, line.value, "line " + std::to_string(line.line)});
  }
  // Starts from the defaults. An empty file gives no lines, so the defaults alone must satisfy the
  // checks below.
  daemon::DaemonSettings settings;
  const std::string problem = daemon::ApplySettingsSource(settings, given);
  if (!problem.empty()) {
    Require(problem.rfind("line ", 0) == 0, "a wrong setting is named by its line");
    return 0;
  }
  // These hold for every file that applies without a problem, whatever subset of keys it set.
  Require(!settings.http.listenAddresses.empty(), "there is always an address to listen on");
  Require(settings.http.port >= 0 && settings.http.port <= 65535, "the port is a port");
  Require(settings.pollMs >= 100, "the poll interval is at least 100 ms");
  Require(settings.mqtt.host.empty() || (settings.mqtt.port >= 1 && settings.mqtt.port <= 65535),
          "a broker has a port");
  (void)daemon::CheckSettingsTogether(settings);
  return 0;
}
