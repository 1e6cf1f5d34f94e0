/*
 * Holds every setting the service takes in one table, kSettings, whose rows give the name, kind,
 * whether it repeats, the usage text and the function that applies a value. ParseInvocation learns
 * a name's kind through KindOfSetting, and --help lists the rows through SettingsUsage.
 * ApplySettingsSource applies one source's settings in order onto a DaemonSettings, so a later
 * call replaces single values and whole repeatable lists from an earlier one.
 * CheckSettingsTogether then judges the combination that results. Each apply function returns ""
 * on success or the problem, which ApplySettingsSource prefixes with where and which setting.
 */
#include "daemon/settings_table.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <set>

#include "text/ascii.h"

namespace kelvo::daemon {
namespace {

// What a setting does with its value: "" or what is wrong with it (the
// caller puts where it was given in front).
using ApplyValue = std::string (*)(DaemonSettings&, const std::string& value);

// One row per setting; kind tells whether it takes a value or is a flag, and repeatable lets it
// appear more than once in one source.
struct SettingRow {
  std::string_view name;
  SettingKind kind;
  bool repeatable;
  std::string_view argument;  // for the usage text
  std::string_view help;
  ApplyValue apply;
};

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// A whole decimal number in [low, high], or nullopt.
std::optional<long> NumberIn(const std::string& text, long low, long high) {
  long number = 0;
  const char* end = text.data() + text.size();
  // from_chars takes an optional '-' but no '+' or leading blanks; a value too big for long sets
  // an error.
  const auto [rest, error] = std::from_chars(text.data(), end, number);
  // "4380x" fails because rest stops short of end; "" fails on its own test.
  if (text.empty() || error != std::errc() || rest != end || number < low || number > high) {
    return std::nullopt;
  }
  return number;
}

bool IsNumericAddress(const std::string& text) {
  unsigned char buffer[16];
  // Only numeric forms pass, so "localhost" is refused; 16 bytes hold an IPv6 address.
  return inet_pton(AF_INET, text.c_str(), buffer) == 1 || inet_pton(AF_INET6, text.c_str(), buffer) == 1;
}

bool IsHostName(std::string_view text) {
  // At most 253 characters of letters, digits, '-' and '.', not starting with '.' or '-':
  // "lab-pc.example.org" passes, "lab_pc" does not.
  if (text.empty() || text.size() > 253 || text.front() == '.' || text.front() == '-') return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return IsAsciiLetterOrDigit(c) || c == '-' || c == '.';
  });
}

// A topic prefix the service publishes below: no wildcards, no empty level
// at either end, no control characters.
std::string TopicProblem(const std::string& topic) {
  // The first failing check wins: "kelvousb/lab" passes, and "/lab" fails on its slash before any
  // wildcard is looked at.
  if (topic.empty()) return "is empty; give a topic such as kelvousb/lab";
  if (topic.size() > 200) return "is longer than 200 bytes";
  if (topic.front() == '/' || topic.back() == '/') return Quoted(topic) + " starts or ends with \"/\"; leave it out";
  for (const char c : topic) {
    if (c == '+' || c == '#') return Quoted(topic) + " holds the wildcard \"" + std::string(1, c) + "\", which no topic may hold";
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return "holds a control character";
  }
  return "";
}

std::string ApplyListen(DaemonSettings& settings, const std::string& value) {
  if (!IsNumericAddress(value)) {
    return Quoted(value) + " is not a numeric address; give one such as 127.0.0.1, ::1 or 192.168.1.5";
  }
  // Appended; ApplySettingsSource empties the list at the first listen of each source.
  settings.http.listenAddresses.push_back(value);
  return "";
}

std::string ApplyPort(DaemonSettings& settings, const std::string& value) {
  // Port 0 is allowed and stands for any free port, as the message says.
  const auto port = NumberIn(value, 0, 65535);
  if (!port) return Quoted(value) + " is not a port number; give 1 to 65535 (0: any free port)";
  settings.http.port = static_cast<int>(*port);
  return "";
}

std::string ApplyPath(std::string& target, const std::string& value) {
  // Only emptiness is checked; whether the file exists is not.
  if (value.empty()) return "names no file; give the file's path";
  target = value;
  return "";
}

// A token file and no token exclude each other: the later source's choice
// replaces the earlier one's (one source giving both is refused).
std::string ApplyTokenFile(DaemonSettings& settings, const std::string& value) {
  // Clearing noToken lets a token file from one source replace an earlier source's no-token.
  settings.noToken = false;
  return ApplyPath(settings.tokenFile, value);
}

std::string ApplyNoToken(DaemonSettings& settings, const std::string&) {
  settings.noToken = true;
  // The matching half: no-token replaces an earlier source's token file.
  settings.tokenFile.clear();
  return "";
}

std::string ApplyTlsCert(DaemonSettings& settings, const std::string& value) {
  return ApplyPath(settings.http.tlsCertFile, value);
}

std::string ApplyTlsKey(DaemonSettings& settings, const std::string& value) {
  return ApplyPath(settings.http.tlsKeyFile, value);
}

std::string ApplyPollMs(DaemonSettings& settings, const std::string& value) {
  // From 100 ms up to 3600000 ms, one hour.
  const auto ms = NumberIn(value, 100, 3600000);
  if (!ms) return Quoted(value) + " is not a poll interval; give 100 to 3600000 milliseconds";
  settings.pollMs = static_cast<std::uint32_t>(*ms);
  return "";
}

std::string ApplyHostName(DaemonSettings& settings, const std::string& value) {
  if (!IsHostName(value)) {
    return Quoted(value) + " is not a host name; give one such as lab-pc or lab-pc.example.org";
  }
  settings.http.hostNames.push_back(value);
  return "";
}

// "mqtt://host[:port]" or "mqtts://host[:port]"; an IPv6 host in brackets.
std::string ApplyMqtt(DaemonSettings& settings, const std::string& value) {
  const std::string form = "; give mqtt://HOST[:PORT] or mqtts://HOST[:PORT]";
  std::string_view rest = value;
  bool tls = false;
  if (rest.substr(0, 7) == "mqtt://") {
    rest.remove_prefix(7);
  } else if (rest.substr(0, 8) == "mqtts://") {
    rest.remove_prefix(8);
    tls = true;
  } else {
    return Quoted(value) + " is not a broker's address" + form;
  }
  // Only one trailing '/' is dropped.
  if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  // An '@' anywhere in the rest is refused, so a user or password never lands in these settings.
  if (rest.find('@') != std::string_view::npos) {
    return "holds a user or password; put them into the file named by --mqtt-credentials";
  }
  std::string host;
  std::string_view portText;
  if (!rest.empty() && rest.front() == '[') {
    const std::size_t close = rest.find(']');
    if (close == std::string_view::npos) return Quoted(value) + " opens \"[\" and never closes it" + form;
    // close - 1 is the length between the brackets: "[::1]" gives "::1".
    host = std::string(rest.substr(1, close - 1));
    if (unsigned char buffer[16]; inet_pton(AF_INET6, host.c_str(), buffer) != 1) {
      return Quoted(host) + " is not an IPv6 address" + form;
    }
    rest.remove_prefix(close + 1);
    // After ']' only ":PORT" or nothing may follow.
    if (!rest.empty() && rest.front() != ':') return Quoted(value) + " has text after \"]\"" + form;
    if (!rest.empty()) portText = rest.substr(1);
  } else {
    const std::size_t colon = rest.find(':');
    host = std::string(rest.substr(0, colon));
    if (!IsHostName(host)) return Quoted(value) + " names no host" + form;
    if (colon != std::string_view::npos) portText = rest.substr(colon + 1);
  }
  int port = tls ? 8883 : 1883;
  if (rest.find(':') != std::string_view::npos) {
    const auto number = NumberIn(std::string(portText), 1, 65535);
    if (!number) return Quoted(std::string(portText)) + " is not a port number; give 1 to 65535";
    port = static_cast<int>(*number);
  }
  // Written only after every check, so a refused URL leaves the broker settings as they were.
  settings.mqtt.host = host;
  settings.mqtt.port = port;
  settings.mqtt.tls = tls;
  return "";
}

std::string ApplyMqttCa(DaemonSettings& settings, const std::string& value) {
  return ApplyPath(settings.mqtt.caFile, value);
}
std::string ApplyMqttCert(DaemonSettings& settings, const std::string& value) {
  return ApplyPath(settings.mqtt.certFile, value);
}
std::string ApplyMqttKey(DaemonSettings& settings, const std::string& value) {
  return ApplyPath(settings.mqtt.keyFile, value);
}
std::string ApplyMqttCredentials(DaemonSettings& settings, const std::string& value) {
  return ApplyPath(settings.mqtt.credentialsFile, value);
}

std::string ApplyMqttBase(DaemonSettings& settings, const std::string& value) {
  std::string problem = TopicProblem(value);
  // The topic is stored only when TopicProblem finds nothing; otherwise the problem goes back.
  if (problem.empty()) settings.mqtt.baseTopic = value;
  return problem;
}

// The broker takes any UTF-8 as a client id; control characters would only
// garble its log.
std::string ApplyMqttClientId(DaemonSettings& settings, const std::string& value) {
  if (value.empty()) return "is empty; give an id such as kelvousbd-lab";
  // The same limits as a topic prefix: 200 bytes, no control characters.
  if (value.size() > 200) return "is longer than 200 bytes";
  for (const char c : value) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return "holds a control character";
  }
  settings.mqtt.clientId = value;
  return "";
}

// The machine's name on the broker, where the system's own cannot serve (a
// fleet of services on one machine, a host whose name changes).
std::string ApplyMachineName(DaemonSettings& settings, const std::string& value) {
  if (!IsHostName(value)) {
    return Quoted(value) + " is not a host name; give one such as lab-pc or lab-pc.example.org";
  }
  settings.mqtt.machineName = value;
  return "";
}

std::string ApplyMqttBridgeState(DaemonSettings& settings, const std::string& value) {
  std::string problem = TopicProblem(value);
  if (problem.empty()) settings.mqtt.bridgeStateTopic = value;
  return problem;
}

std::string ApplyNoHttp(DaemonSettings& settings, const std::string&) {
  // No broker is checked for here; CheckSettingsTogether refuses --no-http without --mqtt.
  settings.httpOff = true;
  return "";
}

std::string ApplyMqttDiscoveryPrefix(DaemonSettings& settings, const std::string& value) {
  std::string problem = TopicProblem(value);
  if (problem.empty()) settings.mqtt.discoveryPrefix = value;
  return problem;
}

// Rows are listed in the order SettingsUsage prints them. Names must be unique, as FindSetting
// returns the first match, and each repeatable row needs a list in RepeatableList, whose result
// ApplySettingsSource dereferences.
constexpr std::array kSettings{
    SettingRow{"listen", SettingKind::kValue, true, "ADDR",
               "address to listen on, repeatable (default 127.0.0.1 and ::1)", ApplyListen},
    SettingRow{"port", SettingKind::kValue, false, "N", "port to listen on (default 4380)", ApplyPort},
    SettingRow{"token-file", SettingKind::kValue, false, "FILE",
               "the token clients must send (default /etc/kelvousbd/token when it exists)", ApplyTokenFile},
    SettingRow{"no-token", SettingKind::kFlag, false, "",
               "no authentication: only for loopback addresses", ApplyNoToken},
    SettingRow{"tls-cert", SettingKind::kValue, false, "FILE", "TLS certificate (PEM), with --tls-key",
               ApplyTlsCert},
    SettingRow{"tls-key", SettingKind::kValue, false, "FILE", "TLS private key (PEM), with --tls-cert",
               ApplyTlsKey},
    SettingRow{"poll-ms", SettingKind::kValue, false, "N", "read every box's state every N ms (default 2000)",
               ApplyPollMs},
    SettingRow{"host-name", SettingKind::kValue, true, "NAME",
               "another name clients reach this machine by, repeatable", ApplyHostName},
    SettingRow{"mqtt", SettingKind::kValue, false, "URL", "broker: mqtt://HOST[:PORT] or mqtts://HOST[:PORT]",
               ApplyMqtt},
    SettingRow{"mqtt-ca", SettingKind::kValue, false, "FILE", "the broker's CA certificate (mqtts)", ApplyMqttCa},
    SettingRow{"mqtt-cert", SettingKind::kValue, false, "FILE", "client certificate for the broker (mqtts)",
               ApplyMqttCert},
    SettingRow{"mqtt-key", SettingKind::kValue, false, "FILE", "client key for the broker (mqtts)", ApplyMqttKey},
    SettingRow{"mqtt-credentials", SettingKind::kValue, false, "FILE",
               "user on the first line, password on the second", ApplyMqttCredentials},
    SettingRow{"mqtt-base", SettingKind::kValue, false, "TOPIC", "topic prefix (default kelvousb/HOSTNAME)",
               ApplyMqttBase},
    SettingRow{"mqtt-client-id", SettingKind::kValue, false, "ID",
               "client id at the broker, one per service (default kelvousbd:BASE)", ApplyMqttClientId},
    SettingRow{"mqtt-discovery-prefix", SettingKind::kValue, false, "P",
               "Home Assistant discovery prefix (default homeassistant)", ApplyMqttDiscoveryPrefix},
    SettingRow{"mqtt-bridge-state", SettingKind::kValue, false, "TOPIC",
               "a broker bridge's notification topic: the boxes are unavailable while it says 0",
               ApplyMqttBridgeState},
    SettingRow{"machine-name", SettingKind::kValue, false, "NAME",
               "this machine's name in the default topic prefix (default the host name)",
               ApplyMachineName},
    SettingRow{"no-http", SettingKind::kFlag, false, "", "no HTTP face: serve on MQTT only (needs --mqtt)",
               ApplyNoHttp},
};

// A linear search over the table; nullptr for an unknown name.
const SettingRow* FindSetting(std::string_view name) {
  for (const SettingRow& row : kSettings) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

// A flag's value in the file: yes or no in the usual spellings.
std::optional<bool> FlagValue(const std::string& value) {
  // Spellings match exactly: "Yes" and "TRUE" are refused.
  for (const char* yes : {"true", "yes", "on", "1"}) {
    if (value == yes) return true;
  }
  for (const char* no : {"false", "no", "off", "0"}) {
    if (value == no) return false;
  }
  return std::nullopt;
}

// The lists of the repeatable rows, listen and host-name.
std::vector<std::string>* RepeatableList(DaemonSettings& settings, std::string_view name) {
  if (name == "listen") return &settings.http.listenAddresses;
  if (name == "host-name") return &settings.http.hostNames;
  return nullptr;
}

std::string ApplyOne(DaemonSettings& settings, const GivenSetting& given, const SettingRow& row) {
  // A flag given without a value, as on the command line, is applied; "no-token = yes" applies it
  // too, while "no-token = no" changes nothing, so it does not undo an earlier source's flag.
  if (row.kind == SettingKind::kFlag) {
    if (!given.value) return row.apply(settings, "");
    const auto flag = FlagValue(*given.value);
    if (!flag) return Quoted(*given.value) + " is neither yes nor no; give true or false";
    return *flag ? row.apply(settings, "") : "";
  }
  // An empty value is still a value and goes to the apply function, which may refuse it, as
  // ApplyPath does.
  if (!given.value) return "needs a value";
  return row.apply(settings, *given.value);
}

}  // namespace

std::optional<SettingKind> KindOfSetting(std::string_view name) {
  const SettingRow* row = FindSetting(name);
  if (row == nullptr) return std::nullopt;
  return row->kind;
}

std::string SettingsUsage() {
  std::string text;
  for (const SettingRow& row : kSettings) {
    std::string option = "  --" + std::string(row.name);
    if (!row.argument.empty()) option += " " + std::string(row.argument);
    // Pads the option to column 32 with at least two spaces: "  --port N" (10 characters) gets 22
    // spaces; "  --mqtt-discovery-prefix P" (27) gets 5.
    option.resize(std::max<std::size_t>(option.size() + 2, 32), ' ');
    text += option + std::string(row.help) + "\n";
  }
  return text;
}

std::string ApplySettingsSource(DaemonSettings& settings, const std::vector<GivenSetting>& source) {
  // Kept per call, so a non-repeatable setting may come once in each source, and a later source's
  // value replaces the earlier one.
  std::set<std::string_view> seen;
  bool noTokenChosen = false;  // "no-token" given as yes in this source
  bool tokenFileChosen = false;
  for (const GivenSetting& given : source) {
    const SettingRow* row = FindSetting(given.name);
    if (row == nullptr) return given.where + ": there is no setting \"" + given.name + "\" (see --help)";
    // insert's second is true for a name not yet seen in this source.
    const bool first = seen.insert(row->name).second;
    if (!first && !row->repeatable) {
      return given.where + ": " + given.name + " is given more than once; give it once";
    }
    if (first && row->repeatable) RepeatableList(settings, row->name)->clear();
    std::string problem = ApplyOne(settings, given, *row);
    // Stops at the first problem; settings applied before it stay changed.
    if (!problem.empty()) return given.where + ": " + given.name + " " + problem;
    // Counts only a no-token that took effect: given bare or with a yes spelling.
    if (row->name == "no-token") noTokenChosen = !given.value || FlagValue(*given.value) == true;
    if (row->name == "token-file") tokenFileChosen = true;
    // Checked within one source only; across sources the apply functions let the later choice win.
    if (noTokenChosen && tokenFileChosen) {
      return given.where + ": no-token and token-file contradict each other; give one of them";
    }
  }
  return "";
}

// Runs on the merged settings and returns the first rule broken; "" when all hold.
std::string CheckSettingsTogether(const DaemonSettings& settings) {
  if (settings.http.tlsCertFile.empty() != settings.http.tlsKeyFile.empty()) {
    return "--tls-cert and --tls-key go together: give both, or neither for plain HTTP";
  }
  if (settings.mqtt.certFile.empty() != settings.mqtt.keyFile.empty()) {
    return "--mqtt-cert and --mqtt-key go together: give both, or neither";
  }
  // The key file is covered by the cert-and-key pairing above.
  const bool anyBrokerFile = !settings.mqtt.caFile.empty() || !settings.mqtt.certFile.empty() ||
                             !settings.mqtt.credentialsFile.empty();
  if (settings.mqtt.host.empty() && anyBrokerFile) {
    return "the broker's files are given without a broker: add --mqtt URL";
  }
  if (!settings.mqtt.tls && (!settings.mqtt.caFile.empty() || !settings.mqtt.certFile.empty())) {
    return "--mqtt-ca and --mqtt-cert need a TLS broker: give --mqtt mqtts://HOST";
  }
  if (settings.httpOff && settings.mqtt.host.empty()) {
    return "--no-http leaves nothing to serve without a broker: add --mqtt URL";
  }
  return "";
}

}  // namespace kelvo::daemon
