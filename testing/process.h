#pragma once
// The one way tests and benchmarks run a program as a child process: exact
// argv bytes, the environment added to or given whole, a working folder,
// standard input from /dev/null, the output kept in unnamed files (never
// pipes: a child's own children, wine's helpers among them, may inherit the
// descriptors and keep a pipe open long after the child ended; and a file
// cannot fill up and stall the child while nobody reads), its own process
// group, and an end that is never left to chance: a child still running when
// its ChildProcess goes is killed with its group and reaped, and by default
// the kernel kills it when the thread that started it ends (a crashed test
// included).
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kelvo::testing {

// Where a child's standard output or error goes.
enum class Stream { kKept, kDropped };

struct ChildOptions {
  // "NAME=value" entries added to this process's environment, each replacing
  // a variable of the same name; with `wholeEnvironment`, the child's whole
  // environment instead.
  std::vector<std::string> environment;
  bool wholeEnvironment = false;
  std::filesystem::path workingDirectory;  // empty: this process's
  Stream output = Stream::kKept;
  Stream errors = Stream::kKept;
  // A process group of its own, so that a kill also reaches what it started.
  bool ownGroup = true;
  // Killed (SIGKILL) by the kernel when the thread that started it ends.
  bool endsWithStarter = true;
};

// How a child ended.
struct ChildEnding {
  int exitCode = -1;    // its exit code; -1 when a signal ended it
  int signal = 0;       // the signal that ended it; 0 when it exited
  std::string output;   // standard output as written (empty when dropped)
  std::string errors;   // standard error as written (empty when dropped)
  std::chrono::milliseconds elapsed{0};  // from the start until it was reaped
  long peakKiB = 0;     // its largest resident size
};

class ChildProcess {
 public:
  // Starts `program` (a path; PATH is not searched) with `arguments`. Throws
  // std::runtime_error naming the program and the reason when it cannot be
  // started (no such file, not executable, a working folder that is missing).
  ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
               const ChildOptions& options = {});
  // Kills it (with its group) and reaps it when it is still running.
  ~ChildProcess();
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&&) = delete;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Id() const { return pid_; }
  // Standard output and error as far as the child has written them.
  std::string OutputSoFar() const;
  std::string ErrorsSoFar() const;

  // Blocks until the child has ended and reaps it; later calls return the
  // same ending.
  const ChildEnding& Wait();
  // The ending when the child has ended (it is reaped then), else nullopt;
  // never blocks.
  std::optional<ChildEnding> Ended();
  // Wait, at most `limit`; a child still running then is killed with its
  // group and reaped, and nullopt is returned.
  std::optional<ChildEnding> WaitAtMost(std::chrono::milliseconds limit);
  // Blocks until the child has ended but leaves it unreaped, so that its id
  // cannot pass to another process while another thread may still Signal it.
  void AwaitEndUnreaped() const;
  // Sends `signal` to the child, to its whole group when it has one of its
  // own; does nothing once it has been reaped.
  void Signal(int signal) const;

 private:
  ChildEnding Reaped(int status, long peakKiB);

  pid_t pid_ = -1;
  bool ownGroup_ = false;
  int outputFile_ = -1;  // -1 when dropped
  int errorFile_ = -1;
  std::chrono::steady_clock::time_point start_;
  std::optional<ChildEnding> ending_;
};

struct ProcessResult {
  int exitCode = -1;     // -1 when it did not exit normally (crash, signal)
  std::string output;    // stdout
  std::string errors;    // stderr
};

// Runs a program to its end with exact argv bytes and collects its exit code
// and output; `environment` entries ("NAME=value") are added to the current
// environment. A program that cannot be started gives 127 with the reason on
// `errors`, as a shell does.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment = {},
                         const std::string& workingDirectory = "");

}  // namespace kelvo::testing
