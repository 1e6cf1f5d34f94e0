#pragma once
// The soak's processes: started with a fixed environment, their standard
// output thrown away and their error output kept, waited for, and killed
// with SIGKILL at random or when they hang. A process stays in the table
// until it has ended but is not yet reaped, so that its id cannot belong to
// another process when it is killed.

#include <chrono>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "testing/process.h"

namespace kelvo::soak {

inline constexpr int kHung = -2;

// How a process ended.
struct Ending {
  bool killedByUs = false;
  int signal = 0;     // a signal we did not send: a crash
  int exitCode = -1;  // when it exited; kHung when it was killed for hanging
  bool wroteErrors = false;  // anything on its error output
};

class ProcessTable {
 public:
  // Every process gets `prefix` before its program (e.g. wine's loader)
  // and `environment` ("NAME=value") as its whole environment.
  ProcessTable(std::vector<std::string> prefix, std::vector<std::string> environment)
      : prefix_(std::move(prefix)), environment_(std::move(environment)) {}

  // Runs `program` with `args` to its end; `kind` names it for KillOne.
  Ending Run(const std::string& kind, const std::string& program, const std::vector<std::string>& args);
  // Kills one running process picked at random; returns its kind, or "".
  std::string KillOne(std::mt19937& random);
  // Kills what has run longer than `limit`; returns how many.
  int KillHung(std::chrono::steady_clock::duration limit);

 private:
  struct Entry {
    std::string kind;
    const testing::ChildProcess* child = nullptr;
    std::chrono::steady_clock::time_point start;
    bool killedByUs = false;
    bool hung = false;
  };

  std::vector<std::string> prefix_;
  std::vector<std::string> environment_;
  std::mutex mutex_;
  std::map<pid_t, Entry> running_;
};

}  // namespace kelvo::soak
