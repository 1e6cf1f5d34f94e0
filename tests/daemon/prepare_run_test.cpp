// What kelvousbd decides before it touches the boxes: help, version and
// usage errors with their exit codes, the settings from the file and the
// command line (which wins), and every wrong setting named by its line or
// option.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "daemon/prepare_run.h"
#include "testing/temp_folder.h"

namespace kelvo::daemon {
namespace {

namespace fs = std::filesystem;

// Each test gets its own TempFolder. Prepare always passes defaults inside it, so a test never
// reads the system's real config or token file.
class PrepareRunTest : public ::testing::Test {
 protected:
  // Defaults in the test's folder, where neither file exists until a test writes it.
  DefaultFiles Defaults() const {
    return {(folder_.Path() / "kelvousbd.conf").string(), (folder_.Path() / "token").string()};
  }
  void WriteConfig(const std::string& text) { kelvo::testing::WriteFileBytes(Defaults().config, text); }
  // Writes a token file and sets its mode; the default 0640 gives others no access. The later
  // tests refuse 0644 and 0602, so the mode is part of each case. Returns the path for
  // --token-file.
  std::string WriteToken(const std::string& name, const std::string& token, mode_t mode = 0640) {
    const fs::path file = folder_.Path() / name;
    kelvo::testing::WriteFileBytes(file, token);
    ::chmod(file.c_str(), mode);
    return file.string();
  }
  PreparedRun Prepare(const std::vector<std::string>& arguments) { return PrepareRun(arguments, Defaults()); }
  // For runs expected to succeed. On failure it records the errors as a test failure and returns
  // default settings, so the caller's checks fail instead of dereferencing an empty start.
  DaemonSettings Settings(const std::vector<std::string>& arguments) {
    const PreparedRun run = Prepare(arguments);
    EXPECT_TRUE(run.start.has_value()) << run.errors;
    return run.start ? run.start->settings : DaemonSettings{};
  }

  kelvo::testing::TempFolder folder_;
};

TEST_F(PrepareRunTest, HelpAndVersionGoToStdoutWithZero) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--help"}, {"-h"}, {"--port", "x", "--help"}, {"--version", "-h"}}) {
    const PreparedRun run = Prepare(arguments);
    EXPECT_EQ(run.exitCode, kExitStopped);
    EXPECT_FALSE(run.start);
    EXPECT_NE(run.output.find("Usage: kelvousbd"), std::string::npos);
    EXPECT_NE(run.output.find("--listen ADDR"), std::string::npos);
    EXPECT_NE(run.output.find("--mqtt-discovery-prefix P"), std::string::npos);
    EXPECT_EQ(run.errors, "");
  }
  const PreparedRun version = Prepare({"--version"});
  EXPECT_EQ(version.exitCode, kExitStopped);
  // --version alone prints a single line that starts with the program's name.
  EXPECT_EQ(version.output.rfind("kelvousbd 2.4.0.0\n", 0), 0u) << version.output;
}

// Each usage error gives "kelvousbd: <message>" and then the usage on stderr, nothing on stdout,
// and kExitUsage. Only -h is accepted as a single-dash option. A repeated --config is a usage
// error here, whereas a repeated --port later fails the start instead.
TEST_F(PrepareRunTest, UsageErrorsGoToStderrWithTheUsageAndTwo) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
      {{"--bogus"}, "there is no option --bogus"},
      {{"--port"}, "--port needs a value"},
      {{"--no-token=yes"}, "--no-token takes no value"},
      {{"--help=1"}, "--help takes no value"},
      {{"serve"}, "\"serve\" is not an option"},
      {{"-p", "1"}, "\"-p\" is not an option"},
      {{"--config", "a", "--config", "b"}, "--config is given more than once"},
  };
  for (const auto& [arguments, says] : cases) {
    const PreparedRun run = Prepare(arguments);
    EXPECT_EQ(run.exitCode, kExitUsage) << says;
    EXPECT_FALSE(run.start);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors.rfind("kelvousbd: " + says + "\nUsage: kelvousbd", 0), 0u) << run.errors;
  }
}

// With no file and no arguments the daemon listens on both loopbacks on port 4380 and polls every
// 2000 ms, with no token and no broker. A missing default token file is not an error; tokenNote
// says it does not exist.
TEST_F(PrepareRunTest, DefaultsAreLoopbackOnPort4380EveryTwoSecondsWithoutToken) {
  const PreparedRun run = Prepare({});
  ASSERT_TRUE(run.start) << run.errors;
  EXPECT_EQ(run.action, Invocation::Action::kServe);
  const DaemonSettings& settings = run.start->settings;
  EXPECT_EQ(settings.http.listenAddresses, (std::vector<std::string>{"127.0.0.1", "::1"}));
  EXPECT_EQ(settings.http.port, 4380);
  EXPECT_EQ(settings.pollMs, 2000u);
  EXPECT_FALSE(settings.http.token);
  EXPECT_TRUE(settings.mqtt.host.empty());
  EXPECT_NE(run.start->tokenNote.find("does not exist"), std::string::npos) << run.start->tokenNote;
}

TEST_F(PrepareRunTest, TheCommandLineWinsOverTheFile) {
  WriteConfig(
      "# the file\n"
      "listen = 127.0.0.2\n"
      "listen = 127.0.0.3\n"
      "port = 4381\n"
      "poll-ms = 500\n"
      "host-name = lab-pc\n");
  DaemonSettings fromFile = Settings({});
  // Repeated listen lines in the file add up, in file order.
  EXPECT_EQ(fromFile.http.listenAddresses, (std::vector<std::string>{"127.0.0.2", "127.0.0.3"}));
  EXPECT_EQ(fromFile.http.port, 4381);
  EXPECT_EQ(fromFile.pollMs, 500u);
  EXPECT_EQ(fromFile.http.hostNames, (std::vector<std::string>{"lab-pc"}));

  // Both "--listen=VALUE" and "--listen VALUE" forms work. Listen addresses from the command line
  // replace the file's list rather than extend it. Settings not given on the command line
  // (poll-ms, host-name) keep their file values.
  DaemonSettings both = Settings({"--port", "4390", "--listen=::1", "--listen", "127.0.0.1"});
  EXPECT_EQ(both.http.listenAddresses, (std::vector<std::string>{"::1", "127.0.0.1"}));
  EXPECT_EQ(both.http.port, 4390);
  EXPECT_EQ(both.pollMs, 500u);
  EXPECT_EQ(both.http.hostNames, (std::vector<std::string>{"lab-pc"}));
}

TEST_F(PrepareRunTest, ConfigOptionNamesTheFileToRead) {
  const std::string other = (folder_.Path() / "other.conf").string();
  kelvo::testing::WriteFileBytes(other, "port = 5000\n");
  WriteConfig("port = 4381\n");
  // --config replaces the default file instead of being merged with it: port 5000, not 4381.
  EXPECT_EQ(Settings({"--config", other}).http.port, 5000);

  const PreparedRun missing = Prepare({"--config", (folder_.Path() / "nope.conf").string()});
  // A missing file named by --config fails the start, unlike a missing default config file, which
  // is simply skipped.
  EXPECT_EQ(missing.exitCode, kExitStartFailed);
  EXPECT_NE(missing.errors.find("nope.conf cannot be read"), std::string::npos) << missing.errors;
}

TEST_F(PrepareRunTest, EveryWrongSettingIsNamedByItsOptionOrItsLine) {
  struct Case {
    std::string setting;  // "name = value" as the file has it
    std::string says;
  };
  const std::vector<Case> cases{
      {"listen = localhost", "is not a numeric address"},
      {"listen = 300.1.1.1", "is not a numeric address"},
      {"port = 65536", "is not a port number"},
      {"port = -1", "is not a port number"},
      {"port = 43 80", "is not a port number"},
      {"poll-ms = 99", "is not a poll interval"},
      {"poll-ms = many", "is not a poll interval"},
      {"host-name = -bad", "is not a host name"},
      {"host-name = a/b", "is not a host name"},
      {"token-file = ", "names no file"},
      {"no-token = maybe", "is neither yes nor no"},
      {"mqtt = http://broker", "is not a broker's address"},
      {"mqtt = mqtt://", "names no host"},
      {"mqtt = mqtt://broker:0", "is not a port number"},
      {"mqtt = mqtt://user:pw@broker", "--mqtt-credentials"},
      {"mqtt = mqtt://[::1", "never closes"},
      {"mqtt = mqtt://[broker]:1883", "is not an IPv6 address"},
      {"mqtt-base = lab/+/x", "wildcard \"+\""},
      {"mqtt-base = /lab", "starts or ends with \"/\""},
      {"mqtt-discovery-prefix = ha#", "wildcard \"#\""},
      {"mqtt-base = ", "is empty"},
      {"mqtt-client-id = ", "is empty"},
      {"mqtt-bridge-state = bridge/+/state", "wildcard \"+\""},
      {"mqtt-bridge-state = ", "is empty"},
      {"machine-name = lab/pc", "is not a host name"},
      {"machine-name = -lab", "is not a host name"},
      {"machine-name = ", "is not a host name"},
      {"no-http = maybe", "is neither yes nor no"},
      {"frobnicate = 1", "there is no setting \"frobnicate\""},
      {"config = /etc/x", "there is no setting \"config\""},
  };
  for (const Case& c : cases) {
    WriteConfig("# first\n" + c.setting + "\n");
    const PreparedRun fromFile = Prepare({});
    EXPECT_EQ(fromFile.exitCode, kExitStartFailed) << c.setting;
    EXPECT_FALSE(fromFile.start) << c.setting;
    EXPECT_EQ(fromFile.errors.rfind("kelvousbd: " + Defaults().config + " line 2: ", 0), 0u) << fromFile.errors;
    EXPECT_NE(fromFile.errors.find(c.says), std::string::npos) << fromFile.errors;
  }
  // Removed so the option runs below do not also pick up the last file case.
  fs::remove(Defaults().config);
  for (const Case& c : cases) {
    const std::size_t equals = c.setting.find(" = ");
    const std::string name = c.setting.substr(0, equals);
    const std::string value = c.setting.substr(equals + 3);
    // These names have no "--name value" form that reproduces the file's error, so only their file
    // form is checked.
    if (name == "no-token" || name == "no-http" || name == "frobnicate" || name == "config") continue;  // not options with values
    const PreparedRun fromOption = Prepare({"--" + name, value});
    EXPECT_EQ(fromOption.exitCode, kExitStartFailed) << c.setting;
    EXPECT_EQ(fromOption.errors.rfind("kelvousbd: --" + name + ": ", 0), 0u) << fromOption.errors;
    EXPECT_NE(fromOption.errors.find(c.says), std::string::npos) << fromOption.errors;
  }
}

// These combinations each fail the start (kExitStartFailed), not the usage. A repeated --port or
// --no-http is reported as "--name: name is given more than once".
TEST_F(PrepareRunTest, SettingsThatBelongTogetherAreCheckedTogether) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
      {{"--tls-cert", "c.pem"}, "--tls-cert and --tls-key go together"},
      {{"--tls-key", "k.pem"}, "--tls-cert and --tls-key go together"},
      {{"--mqtt-credentials", "f"}, "add --mqtt URL"},
      {{"--mqtt", "mqtt://b", "--mqtt-ca", "ca.pem"}, "need a TLS broker"},
      {{"--mqtt", "mqtts://b", "--mqtt-cert", "c.pem"}, "--mqtt-cert and --mqtt-key go together"},
      {{"--port", "1", "--port", "2"}, "--port: port is given more than once"},
      {{"--no-token", "--token-file", "t"}, "contradict each other"},
      {{"--forget", "SIM-000001"}, "give the broker with --mqtt URL"},
      {{"--no-http"}, "--no-http leaves nothing to serve without a broker"},
      {{"--no-http", "--no-http"}, "--no-http: no-http is given more than once"},
  };
  for (const auto& [arguments, says] : cases) {
    const PreparedRun run = Prepare(arguments);
    EXPECT_EQ(run.exitCode, kExitStartFailed) << says;
    EXPECT_NE(run.errors.find(says), std::string::npos) << run.errors;
  }
}

TEST_F(PrepareRunTest, BrokerAddressesAndForget) {
  struct Case {
    std::string url;
    std::string host;
    int port;
    bool tls;
  };
  // Without a port, mqtt defaults to 1883 and mqtts to 8883. A trailing slash is dropped, and an
  // IPv6 host loses its brackets.
  for (const Case& c : std::vector<Case>{{"mqtt://broker", "broker", 1883, false},
                                         {"mqtts://broker.lan/", "broker.lan", 8883, true},
                                         {"mqtt://10.0.0.2:1884", "10.0.0.2", 1884, false},
                                         {"mqtts://[::1]:8884", "::1", 8884, true}}) {
    const DaemonSettings settings = Settings({"--mqtt", c.url});
    EXPECT_EQ(settings.mqtt.host, c.host) << c.url;
    EXPECT_EQ(settings.mqtt.port, c.port) << c.url;
    EXPECT_EQ(settings.mqtt.tls, c.tls) << c.url;
  }
  // The client id from the file, and the command line's over it; one with a
  // control character (which the file cannot hold) is refused.
  const PreparedRun garbled = Prepare({"--mqtt-client-id", "lab\x1b[2J"});
  EXPECT_EQ(garbled.exitCode, kExitStartFailed);
  EXPECT_NE(garbled.errors.find("mqtt-client-id holds a control character"), std::string::npos) << garbled.errors;
  // The file's client id holds when no option is given; --mqtt-client-id overrides it.
  WriteConfig("mqtt = mqtt://broker\nmqtt-client-id = kelvousbd-lab-sim\n");
  EXPECT_EQ(Settings({}).mqtt.clientId, "kelvousbd-lab-sim");
  EXPECT_EQ(Settings({"--mqtt-client-id", "bench-7"}).mqtt.clientId, "bench-7");
  fs::remove(Defaults().config);
  // --forget together with a broker selects the kForget action and still produces a start, with
  // the id kept in forgetId.
  const PreparedRun forget = Prepare({"--mqtt", "mqtt://broker", "--forget", "SIM-000001"});
  ASSERT_TRUE(forget.start) << forget.errors;
  EXPECT_EQ(forget.action, Invocation::Action::kForget);
  EXPECT_EQ(forget.forgetId, "SIM-000001");
}

TEST_F(PrepareRunTest, TokenIsReadFromTheDefaultFileOrTheGivenOne) {
  const std::string token(32, 'a');
  // The token is the file's first line trimmed of surrounding blanks and CR. Here that is 32 a's
  // without the newline.
  WriteToken("token", token + "\n");
  const PreparedRun byDefault = Prepare({});
  ASSERT_TRUE(byDefault.start) << byDefault.errors;
  EXPECT_EQ(byDefault.start->settings.http.token, token);

  // Leading and trailing spaces and "\r" are trimmed, and the second line is ignored: 20
  // characters remain. Mode 0600 is accepted.
  const std::string other = WriteToken("other", "  0123456789abcdef0123  \r\nignored\n", 0600);
  EXPECT_EQ(Settings({"--token-file", other}).http.token, "0123456789abcdef0123");

  // --no-token is the explicit choice even where the default file exists.
  EXPECT_FALSE(Settings({"--no-token"}).http.token);
  // The file's no-token suppresses the default token file, but an explicit --token-file on the
  // command line still wins.
  WriteConfig("no-token = yes\n");
  EXPECT_FALSE(Settings({}).http.token);
  EXPECT_EQ(Settings({"--token-file", other}).http.token, "0123456789abcdef0123");
  // "no" is no choice of no token, so it does not contradict a token file.
  WriteConfig("no-token = no\ntoken-file = " + other + "\n");
  EXPECT_EQ(Settings({}).http.token, "0123456789abcdef0123");
  WriteConfig("token-file = " + other + "\nno-token = on\n");
  EXPECT_NE(Prepare({}).errors.find("line 2: no-token and token-file contradict each other"), std::string::npos);
}

// A fleet's host: its own name on the broker and no HTTP face, from the file
// or the command line; without HTTP no token is read, not even the default
// file's (the broker's credentials are what guard it then).
TEST_F(PrepareRunTest, AHostOfAFleetNamesItselfAndLeavesHttpOut) {
  WriteToken("token", std::string(32, 'a'), 0644);  // unusable: read, it would end the start
  struct Case {
    std::string file;
    std::vector<std::string> arguments;
    std::string machineName;
  };
  const std::vector<Case> cases{
      {"", {"--mqtt", "mqtt://b", "--machine-name", "host-7", "--no-http"}, "host-7"},
      {"machine-name = lab-pc.example.org\nno-http = yes\nmqtt = mqtt://b\n", {}, "lab-pc.example.org"},
      {"machine-name = from-file\nno-http = on\nmqtt = mqtt://b\n", {"--machine-name", "given"}, "given"},
  };
  for (const Case& c : cases) {
    WriteConfig(c.file);
    const PreparedRun run = Prepare(c.arguments);
    ASSERT_TRUE(run.start) << run.errors;
    EXPECT_EQ(run.start->settings.mqtt.machineName, c.machineName) << c.file;
    EXPECT_TRUE(run.start->settings.httpOff) << c.file;
    EXPECT_FALSE(run.start->settings.http.token) << c.file;
    // tokenNote explains why no token is read.
    EXPECT_NE(run.start->tokenNote.find("no HTTP face"), std::string::npos) << run.start->tokenNote;
  }
  // With HTTP, the same unusable default token file ends the start.
  WriteConfig("no-http = no\n");
  // With HTTP on, the 0644 default token file ends the start.
  EXPECT_EQ(Prepare({"--mqtt", "mqtt://b", "--machine-name", "x1"}).exitCode, kExitStartFailed);
  // Without the default token file, an HTTP start on loopback succeeds with no token.
  fs::remove(Defaults().token);
  const DaemonSettings withHttp = Settings({"--mqtt", "mqtt://b", "--machine-name", "x1"});
  EXPECT_EQ(withHttp.mqtt.machineName, "x1");
  EXPECT_EQ(Settings({"--mqtt", "mqtt://b", "--mqtt-bridge-state", "kelvousb/bridge/site-7/state"})
                .mqtt.bridgeStateTopic,
            "kelvousb/bridge/site-7/state");
  EXPECT_FALSE(withHttp.httpOff);
  // machineName stays empty when nothing sets it.
  EXPECT_EQ(Settings({"--no-token"}).mqtt.machineName, "");
}

// Any listen address outside loopback needs a token, including the wildcards, link-local and
// IPv4-mapped non-loopback addresses. A loopback address beside it in the list does not help.
// --no-token is refused outright rather than ignored.
TEST_F(PrepareRunTest, AnAddressBeyondLoopbackNeedsAToken) {
  const std::string token = WriteToken("given", std::string(20, 'z'));
  for (const std::string exposed : {"192.168.1.5", "0.0.0.0", "::", "fe80::1", "::ffff:10.0.0.1"}) {
    const PreparedRun withoutFile = Prepare({"--listen", "::1", "--listen", exposed});
    EXPECT_EQ(withoutFile.exitCode, kExitStartFailed) << exposed;
    EXPECT_NE(withoutFile.errors.find("listening on " + exposed + " needs a token"), std::string::npos)
        << withoutFile.errors;
    const PreparedRun noToken = Prepare({"--listen", exposed, "--no-token"});
    EXPECT_EQ(noToken.exitCode, kExitStartFailed) << exposed;
    EXPECT_NE(noToken.errors.find("--no-token is for loopback addresses only"), std::string::npos)
        << noToken.errors;
    EXPECT_EQ(Settings({"--listen", exposed, "--token-file", token}).http.token, std::string(20, 'z'));
  }
  for (const std::string loopback : {"127.0.0.1", "127.3.2.1", "::1", "::ffff:127.0.0.1"}) {
    EXPECT_TRUE(IsLoopbackAddress(loopback)) << loopback;
    EXPECT_FALSE(Settings({"--listen", loopback}).http.token) << loopback;
  }
}

// Each refusal names the file and what to change. Accepted tokens are 16 to 1024 printable ASCII
// characters. A space inside is refused, while surrounding blanks are trimmed, as in the earlier
// 0600 case.
TEST_F(PrepareRunTest, ATokenFileThatProtectsNothingIsRefusedWithTheMend) {
  struct Case {
    std::string name;
    std::string content;
    mode_t mode;
    std::string says;
  };
  const std::vector<Case> cases{
      {"readable", std::string(32, 'a'), 0644, "chmod o-rw"},
      {"writable", std::string(32, 'a'), 0602, "chmod o-rw"},
      {"short", "0123456789abcde\n", 0600, "holds 15 characters, fewer than the 16"},
      {"empty", "", 0600, "holds 0 characters"},
      {"spaces", "0123456789 abcdef0123\n", 0600, "printable ASCII"},
      {"long", std::string(1100, 'a'), 0600, "at most 1024"},
  };
  for (const Case& c : cases) {
    const std::string file = WriteToken(c.name, c.content, c.mode);
    const PreparedRun run = Prepare({"--token-file", file});
    EXPECT_EQ(run.exitCode, kExitStartFailed) << c.name;
    EXPECT_NE(run.errors.find("the token file " + file), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find(c.says), std::string::npos) << run.errors;
  }
  const PreparedRun missing = Prepare({"--token-file", (folder_.Path() / "missing").string()});
  // A missing file reports the system's error text, and a folder is refused as not a regular file.
  EXPECT_NE(missing.errors.find("cannot be read (No such file"), std::string::npos) << missing.errors;
  const PreparedRun folder = Prepare({"--token-file", folder_.Path().string()});
  EXPECT_NE(folder.errors.find("is not a regular file"), std::string::npos) << folder.errors;
  // A default file that is there but unusable is an error too, not a silent fall-back to no token.
  WriteToken("token", std::string(32, 'a'), 0644);
  EXPECT_EQ(Prepare({}).exitCode, kExitStartFailed);
}

}  // namespace
}  // namespace kelvo::daemon
