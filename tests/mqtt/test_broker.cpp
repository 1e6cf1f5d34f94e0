/*
 * Runs a mosquitto broker as a child process for one test, with helpers around it. The constructor
 * draws a loopback port and writes a password file into the object's temp folder. Start writes a
 * config file into that folder, launches the broker and polls the port until it accepts. Stop, or
 * the destructor, sends SIGTERM and waits. If the password file could not be made, port_ is 0 and
 * Start refuses to launch. MakeTestCertificates builds a throwaway CA and server certificate with
 * openssl for TLS runs, and MosquittoPub publishes to a broker with its user and password.
 */
#include "tests/mqtt/test_broker.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "testing/process.h"

namespace kelvo::mqtt::testing {
namespace {

using namespace std::chrono_literals;

// Probes for a listener by attempting a TCP connect from a fresh socket, then closes the probe
// whatever the outcome.
bool Accepts(int port) {
  const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool accepted = ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(probe);
  return accepted;
}

// Reads the whole file into a string. A file that cannot be opened yields an empty string, so Log
// gives "" before the broker has written anything.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// Draws at most 100 ports. A port counts only when a bind to it on loopback succeeds and a connect
// to it is refused. After 100 misses it returns 0, which the constructor carries into port_.
int FreePort() {
  // Seeded once per process from the random device, so separate test processes draw different
  // sequences and rarely collide on a port.
  static std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> ports(20000, 32000);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const int port = ports(random);
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The probe is closed at once, so the port is only known free at this moment; the broker binds
    // it later, in Start.
    const bool free = ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(probe);
    if (free && !Accepts(port)) return port;
  }
  return 0;
}

// The password has the form "pw-" followed by a random 64-bit number. In the mosquitto_passwd
// call, -c creates the file and -b takes the password from the command line. The file is then
// narrowed to owner-only access.
TestBroker::TestBroker() : port_(FreePort()) {
  std::mt19937_64 random(std::random_device{}());
  password_ = "pw-" + std::to_string(random());
  const kelvo::testing::ProcessResult made = kelvo::testing::RunProcess(
      "/usr/bin/mosquitto_passwd", {"-b", "-c", Folder() + "/passwd", kUser, password_});
  // A port of 0 is how Start learns that the password file was not made.
  if (made.exitCode != 0) port_ = 0;
  ::chmod((Folder() + "/passwd").c_str(), 0600);
}

// Stopping here means the broker never outlives the object, even when a test's assertions return
// early.
TestBroker::~TestBroker() { Stop(); }

std::string TestBroker::Start(const BrokerTls* tls) {
  if (port_ == 0) return "mosquitto_passwd failed (Debian: mosquitto)";
  // The config is rewritten on every Start, so a restart after Stop keeps the same port, password
  // and folder.
  std::ofstream conf(Folder() + "/mosquitto.conf", std::ios::trunc);
  conf << "listener " << port_ << " 127.0.0.1\n"
       << "allow_anonymous false\n"
       << "password_file " << Folder() << "/passwd\n"
       << "persistence false\n"
       // Run by root, the broker would turn into the user mosquitto, who may
       // not read this test's private folder.
       << (::geteuid() == 0 ? "user root\n" : "")
       << "log_dest file " << Folder() << "/broker.log\n"
       << "log_type error\nlog_type warning\nlog_type notice\nlog_type information\n";
  if (tls != nullptr) {
    // These lines follow the listener line, so the certificate settings apply to that listener.
    conf << "cafile " << tls->caFile << "\ncertfile " << tls->certFile << "\nkeyfile " << tls->keyFile << "\n";
  }
  // Closed, and so flushed, before the broker is launched and reads it.
  conf.close();
  const std::string confPath = Folder() + "/mosquitto.conf";
  kelvo::testing::ChildOptions options;
  // The broker's own output is discarded; its messages go to broker.log instead, which Log reads
  // into the error texts below.
  options.output = kelvo::testing::Stream::kDropped;
  options.errors = kelvo::testing::Stream::kDropped;
  try {
    broker_.emplace("/usr/sbin/mosquitto", std::vector<std::string>{"-c", confPath}, options);
  } catch (const std::runtime_error& failure) {
    return std::string(failure.what()) + " (Debian: mosquitto)";
  }
  // Polls every 20 ms for up to 10 s. The first accepted connect means success, and an empty
  // string is returned.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    if (Accepts(port_)) return {};
    if (broker_->Ended()) {
      // The child has already ended, so it is dropped without a signal; the log usually tells why,
      // for example a config error.
      broker_.reset();
      return "mosquitto ended at start: " + Log();
    }
    std::this_thread::sleep_for(20ms);
  }
  // Stops a broker that is running but never accepted, so it is not left behind after the timeout.
  Stop();
  return "mosquitto took no connections within 10 s: " + Log();
}

void TestBroker::Stop() {
  // Does nothing when no broker runs, so calling Stop twice, or Stop followed by the destructor,
  // does no harm.
  if (!broker_) return;
  broker_->Signal(SIGTERM);
  broker_->WaitAtMost(5000ms);
  // Dropping the child handle is what makes Running() report false.
  broker_.reset();
}

std::string TestBroker::CredentialsFile(const std::string& given) const {
  const std::string& password = given.empty() ? password_ : given;
  // The file name carries a hash of the password. Files for different passwords sit side by side,
  // and the same password rewrites the same file. The content is the user on the first line and
  // the password on the second.
  const std::string path = Folder() + "/credentials-" + std::to_string(std::hash<std::string>{}(password));
  std::ofstream(path, std::ios::trunc) << kUser << "\n" << password << "\n";
  ::chmod(path.c_str(), 0600);
  return path;
}

std::string TestBroker::Log() const { return ReadFile(Folder() + "/broker.log"); }

std::string MakeTestCertificates(const std::string& folder, const std::string& name, BrokerTls& made) {
  const std::string base = folder + "/" + name;
  made = {base + "-ca.pem", base + "-server.pem", base + "-server.key"};
  const std::string extensions = base + "-san.cnf";
  std::ofstream(extensions) << "subjectAltName=IP:127.0.0.1\n";
  const std::vector<std::vector<std::string>> steps = {
      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=KelvoUSB-C test CA " + name,
       "-keyout", base + "-ca.key", "-out", made.caFile},
      {"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout", made.keyFile, "-out",
       base + "-server.csr"},
      {"x509", "-req", "-in", base + "-server.csr", "-CA", made.caFile, "-CAkey", base + "-ca.key",
       "-CAcreateserial", "-days", "2", "-extfile", extensions, "-out", made.certFile},
  };
  for (const auto& step : steps) {
    const kelvo::testing::ProcessResult result = kelvo::testing::RunProcess("/usr/bin/openssl", step);
    if (result.exitCode != 0) return "openssl " + step[0] + " failed: " + result.errors;
  }
  return {};
}

int MosquittoPub(const TestBroker& broker, const std::vector<std::string>& arguments) {
  // Runs under `timeout 10`. QoS 1 is set before the caller's arguments, which are appended as
  // given, for example {"-t", "x", "-m", "ON"}.
  std::vector<std::string> all = {"10", "/usr/bin/mosquitto_pub", "-h", "127.0.0.1", "-p",
                                  std::to_string(broker.Port()), "-u", TestBroker::kUser, "-P",
                                  broker.Password(), "-q", "1"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return kelvo::testing::RunProcess("/usr/bin/timeout", all).exitCode;
}

}  // namespace kelvo::mqtt::testing
