/*
 * Runs a program as a child process for tests and keeps its end under control. The constructor
 * builds argv and the environment, prepares the output files and a report pipe, then forks. The
 * child, in BecomeProgram, sets up its streams and execs; when a step fails it writes the errno to
 * the pipe, which StartFailure reads back. Wait, Ended and WaitAtMost reap the child and store one
 * ChildEnding in ending_. Once ending_ is set, Signal does nothing and the destructor neither
 * kills nor waits.
 */
#include "testing/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace kelvo::testing {
namespace {

// The pointers aim into the strings' own buffers, so `texts` must outlive the result and stay
// unchanged. The final nullptr ends the array, as execve needs.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// This process's environment with `extra` replacing or adding entries, or
// `extra` alone when it is the whole environment.
std::vector<std::string> ChildEnvironment(const ChildOptions& options) {
  if (options.wholeEnvironment) return options.environment;
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  for (const std::string& extra : options.environment) {
    // The name keeps its '=', so "PATH=/x" gives "PATH=". That removes "PATH=/usr/bin" but leaves
    // "PATHEXT=...".
    const std::string name = extra.substr(0, extra.find('=') + 1);
    std::erase_if(environment, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
    environment.push_back(extra);
  }
  return environment;
}

// An unnamed file for one output stream: gone from the folder at once, read
// through its descriptor. -1 when the stream is dropped.
int OutputFile(Stream stream) {
  if (stream == Stream::kDropped) return -1;
  // mkostemp replaces the six X's. With O_CLOEXEC, other children this process starts do not
  // inherit the file; this child gets it only through dup2.
  std::string pattern = (std::filesystem::temp_directory_path() / "kelvo-child-XXXXXX").string();
  const int file = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (file < 0) throw std::runtime_error("cannot make a file for a child's output in " + pattern);
  ::unlink(pattern.c_str());
  return file;
}

// pread reads from offset 0 and leaves the file offset alone. That offset is shared with the
// child's stdout, so reading here does not move where the child writes, and it can be repeated for
// OutputSoFar.
std::string FileText(int file) {
  std::string text;
  if (file < 0) return text;
  char buffer[8192];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(file, buffer, sizeof buffer, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    at += n;
  }
  return text;
}

// What the child does between fork and exec: only calls that are safe
// after a fork in a process with threads. Reports a failed step's errno
// on `report` and ends with 127.
[[noreturn]] void BecomeProgram(const ChildOptions& options, pid_t parent, int input, int output,
                                int errors, int report, const char* workingDirectory,
                                char* const* argv, char* const* envp) {
  // The parent calls setpgid as well, so the group exists whichever side runs first.
  if (options.ownGroup) ::setpgid(0, 0);
  if (options.endsWithStarter) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);  // the starter ended before the line above
  }
  // fork keeps the signal mask and ignored signals, and so does exec. They are reset here so that
  // the program starts with default behaviour.
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::signal(SIGPIPE, SIG_DFL);
  ::dup2(input, 0);
  ::dup2(output, 1);
  ::dup2(errors, 2);
  // When chdir fails, exec is never tried and its errno is the one reported.
  int failure = 0;
  if (workingDirectory != nullptr && ::chdir(workingDirectory) != 0) {
    failure = errno;
  } else {
    ::execve(argv[0], argv, envp);
    failure = errno;
  }
  while (::write(report, &failure, sizeof failure) < 0 && errno == EINTR) {
  }
  ::_exit(127);
}

// The errno the child reported before exec, or 0 when exec succeeded.
int StartFailure(int report) {
  // The report pipe is close-on-exec, so a successful exec closes the child's write end. read then
  // gets 0 bytes and this returns 0.
  int failure = 0;
  ssize_t n = 0;
  while ((n = ::read(report, &failure, sizeof failure)) < 0 && errno == EINTR) {
  }
  return n == sizeof failure ? failure : 0;
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const ChildOptions& options)
    : ownGroup_(options.ownGroup) {
  // All strings and pointer arrays are built before fork, so the child only uses memory that
  // already exists.
  std::vector<std::string> argvTexts{program};
  argvTexts.insert(argvTexts.end(), arguments.begin(), arguments.end());
  std::vector<std::string> envTexts = ChildEnvironment(options);
  std::vector<char*> argv = Pointers(argvTexts);
  std::vector<char*> envp = Pointers(envTexts);
  // An empty folder becomes nullptr below, and the child skips chdir.
  const std::string folder = options.workingDirectory.string();

  outputFile_ = OutputFile(options.output);
  errorFile_ = OutputFile(options.errors);
  // Standard input always comes from /dev/null. nullOutput takes the place of any dropped stream.
  const int nullInput = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int nullOutput = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  int report[2];
  if (nullInput < 0 || nullOutput < 0 || ::pipe2(report, O_CLOEXEC) != 0) {
    throw std::runtime_error("cannot prepare the start of " + program + ": " + std::strerror(errno));
  }
  // Taken before fork so that the child can compare getppid against it.
  const pid_t parent = ::getpid();
  start_ = std::chrono::steady_clock::now();
  pid_ = ::fork();
  if (pid_ == 0) {
    BecomeProgram(options, parent, nullInput, outputFile_ < 0 ? nullOutput : outputFile_,
                  errorFile_ < 0 ? nullOutput : errorFile_, report[1],
                  folder.empty() ? nullptr : folder.c_str(), argv.data(), envp.data());
  }
  // Saved at once, because the close calls below may change errno.
  const int forkError = errno;
  ::close(report[1]);
  ::close(nullInput);
  ::close(nullOutput);
  if (pid_ < 0) {
    ::close(report[0]);
    throw std::runtime_error("cannot fork for " + program + ": " + std::strerror(forkError));
  }
  // Also here, so that a signal to the group right after the start finds it.
  if (options.ownGroup) ::setpgid(pid_, pid_);
  const int failure = StartFailure(report[0]);
  ::close(report[0]);
  if (failure != 0) {
    // Reaps the child, which ended with 127, before throwing.
    Wait();
    throw std::runtime_error("cannot start " + program +
                             (folder.empty() ? "" : " in " + folder) + ": " + std::strerror(failure));
  }
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(other.pid_),
      ownGroup_(other.ownGroup_),
      outputFile_(other.outputFile_),
      errorFile_(other.errorFile_),
      start_(other.start_),
      ending_(std::move(other.ending_)) {
  // With pid_ at -1 and the files at -1, the moved-from object's destructor neither kills, waits
  // nor closes anything.
  other.pid_ = -1;
  other.outputFile_ = -1;
  other.errorFile_ = -1;
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !ending_) {
    Signal(SIGKILL);
    Wait();
  }
  if (outputFile_ >= 0) ::close(outputFile_);
  if (errorFile_ >= 0) ::close(errorFile_);
}

std::string ChildProcess::OutputSoFar() const { return FileText(outputFile_); }

std::string ChildProcess::ErrorsSoFar() const { return FileText(errorFile_); }

const ChildEnding& ChildProcess::Wait() {
  if (ending_) return *ending_;
  int status = 0;
  rusage usage{};
  // wait4 also fills rusage; on Linux ru_maxrss is in kilobytes.
  while (::wait4(pid_, &status, 0, &usage) < 0) {
    if (errno != EINTR) throw std::runtime_error("waiting for child " + std::to_string(pid_) + " failed");
  }
  ending_ = Reaped(status, usage.ru_maxrss);
  return *ending_;
}

std::optional<ChildEnding> ChildProcess::Ended() {
  if (ending_) return ending_;
  int status = 0;
  rusage usage{};
  pid_t ended = 0;
  // With WNOHANG, wait4 returns 0 while the child still runs.
  while ((ended = ::wait4(pid_, &status, WNOHANG, &usage)) < 0) {
    if (errno != EINTR) throw std::runtime_error("waiting for child " + std::to_string(pid_) + " failed");
  }
  if (ended == 0) return std::nullopt;
  ending_ = Reaped(status, usage.ru_maxrss);
  return ending_;
}

std::optional<ChildEnding> ChildProcess::WaitAtMost(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (std::optional<ChildEnding> ending = Ended()) return ending;
    if (std::chrono::steady_clock::now() >= deadline) break;
    // Polls every 5 ms, so a 100 ms limit means about 20 checks before the kill.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  Signal(SIGKILL);
  Wait();
  return std::nullopt;
}

void ChildProcess::AwaitEndUnreaped() const {
  if (ending_) return;
  siginfo_t info{};
  // WNOWAIT leaves the child a zombie, so ending_ stays unset and a later Wait still reaps it.
  while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
}

void ChildProcess::Signal(int signal) const {
  if (pid_ <= 0 || ending_) return;
  // A negative id sends the signal to the whole process group.
  if (ownGroup_) ::kill(-pid_, signal);
  ::kill(pid_, signal);  // also when it left its group
}

ChildEnding ChildProcess::Reaped(int status, long peakKiB) {
  ChildEnding ending;
  ending.elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_);
  // Only one of the two branches applies, so the other field keeps its default: -1 or 0.
  if (WIFEXITED(status)) ending.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) ending.signal = WTERMSIG(status);
  ending.output = FileText(outputFile_);
  ending.errors = FileText(errorFile_);
  ending.peakKiB = peakKiB;
  return ending;
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment,
                         const std::string& workingDirectory) {
  ChildOptions options;
  options.environment = environment;
  options.workingDirectory = workingDirectory;
  try {
    // Both the constructor and Wait may throw std::runtime_error; the catch turns either into 127.
    ChildProcess child(program, arguments, options);
    const ChildEnding& ending = child.Wait();
    return {ending.exitCode, ending.output, ending.errors};
  } catch (const std::runtime_error& failure) {
    return {127, "", failure.what()};
  }
}

}  // namespace kelvo::testing
