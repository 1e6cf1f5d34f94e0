#pragma once
// A real mosquitto broker for one test: on 127.0.0.1, a port of its own, a
// password file, no persistence (a restart loses every retained message, as
// a broker without a disk would), optionally TLS with a CA the test made.
// The broker dies with the test process and is ended by the destructor,
// also when a test fails.
#include <optional>
#include <string>
#include <vector>

#include "testing/process.h"
#include "testing/temp_folder.h"

namespace kelvo::mqtt::testing {

struct BrokerTls {
  std::string caFile;    // the CA that signed the broker's certificate
  std::string certFile;  // the broker's certificate, for 127.0.0.1
  std::string keyFile;
};

class TestBroker {
 public:
  static constexpr const char* kUser = "kelvo";

  // Picks a free port; starts nothing yet.
  TestBroker();
  ~TestBroker();
  TestBroker(const TestBroker&) = delete;
  TestBroker& operator=(const TestBroker&) = delete;

  // Starts the broker (with TLS when given) and waits, at most 10 s, until it
  // takes connections. Returns "" or what went wrong, with its log.
  std::string Start(const BrokerTls* tls = nullptr);
  // Ends the broker (SIGTERM, after 5 s SIGKILL) and waits for it.
  void Stop();
  bool Running() const { return broker_.has_value(); }

  int Port() const { return port_; }
  std::string Folder() const { return folder_.Path().string(); }
  // This broker's password: random, so that a client of another test that
  // finds this broker on a port it took for its own is refused.
  const std::string& Password() const { return password_; }
  // A credentials file for the face (mode 0600) with the given password
  // (this broker's when empty).
  std::string CredentialsFile(const std::string& password = "") const;
  std::string Log() const;

 private:
  kelvo::testing::TempFolder folder_;
  int port_ = 0;
  std::string password_;
  std::optional<kelvo::testing::ChildProcess> broker_;
};

// A CA, and a certificate for 127.0.0.1 signed by it, made with openssl in
// `folder`; `name` tells apart several CAs in one folder. Returns "" or why.
std::string MakeTestCertificates(const std::string& folder, const std::string& name, BrokerTls& made);

// A loopback port with no listener at the moment of the call, picked at
// random below the kernel's ephemeral range, so that a port a test has just
// let go of (a broker stopped to be restarted, one not started yet) is not
// handed straight to a test running beside it.
int FreePort();

// Runs mosquitto_pub with `arguments` against the broker (user and password
// added), bounded to 10 s. Returns its exit code.
int MosquittoPub(const TestBroker& broker, const std::vector<std::string>& arguments);

}  // namespace kelvo::mqtt::testing
