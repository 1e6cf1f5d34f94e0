#include "tests/soak/process_table.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace kelvo::soak {
namespace {

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

Ending EndingOf(int status, bool killedByUs) {
  Ending ending;
  if (WIFSIGNALED(status)) {
    ending.killedByUs = killedByUs && WTERMSIG(status) == SIGKILL;
    if (!ending.killedByUs) ending.signal = WTERMSIG(status);
  } else if (WIFEXITED(status)) {
    ending.killedByUs = killedByUs;  // the kill came after it had ended on its own
    if (!ending.killedByUs) ending.exitCode = WEXITSTATUS(status);
  }
  return ending;
}

}  // namespace

Ending ProcessTable::Run(const std::string& kind, const std::string& program,
                         const std::vector<std::string>& args) {
  std::vector<std::string> argv = prefix_;
  argv.push_back(program);
  argv.insert(argv.end(), args.begin(), args.end());
  // The error output goes to a file of its own, gone once it is closed.
  char errorsPath[] = "/tmp/kelvo-soak-errors-XXXXXX";
  const int errors = ::mkostemp(errorsPath, O_CLOEXEC);
  if (errors < 0) return {};
  ::unlink(errorsPath);
  const pid_t pid = Spawn(std::move(argv), errors);
  if (pid < 0) {
    ::close(errors);
    return {};
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    running_[pid] = {kind, std::chrono::steady_clock::now()};
  }
  // Wait for the end without reaping, leave the table, then reap.
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
  Entry entry;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    entry = running_[pid];
    running_.erase(pid);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  struct stat written {};
  const bool wroteErrors = ::fstat(errors, &written) == 0 && written.st_size > 0;
  ::close(errors);
  if (entry.hung) return {false, 0, kHung, wroteErrors};
  Ending ending = EndingOf(status, entry.killedByUs);
  ending.wroteErrors = wroteErrors;
  return ending;
}

std::string ProcessTable::KillOne(std::mt19937& random) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<pid_t> candidates;
  for (const auto& [pid, entry] : running_) {
    if (!entry.killedByUs) candidates.push_back(pid);
  }
  if (candidates.empty()) return "";
  const pid_t pid = candidates[static_cast<std::size_t>(random() % candidates.size())];
  running_[pid].killedByUs = true;
  ::kill(pid, SIGKILL);
  return running_[pid].kind;
}

int ProcessTable::KillHung(std::chrono::steady_clock::duration limit) {
  std::lock_guard<std::mutex> lock(mutex_);
  int hung = 0;
  for (auto& [pid, entry] : running_) {
    if (!entry.hung && std::chrono::steady_clock::now() - entry.start > limit) {
      entry.hung = true;
      ::kill(pid, SIGKILL);
      ++hung;
    }
  }
  return hung;
}

pid_t ProcessTable::Spawn(std::vector<std::string> argv, int errors) {
  std::vector<char*> args = Pointers(argv);
  std::vector<std::string> environment = environment_;
  std::vector<char*> envp = Pointers(environment);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, errors, 2);
  pid_t pid = -1;
  const int failed = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return failed == 0 ? pid : -1;
}

}  // namespace kelvo::soak
