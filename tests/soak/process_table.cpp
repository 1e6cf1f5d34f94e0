/*
 * Runs soak child processes and keeps a table of those still running, guarded by a mutex so that
 * other threads can kill a random one or any that run past a time limit. Run starts the child,
 * enters it in the table, blocks until it ends, then removes the entry and turns the way it ended
 * into an Ending. A child is taken out of the table before it is reaped, so its pid cannot be
 * reused while the table still holds it.
 */
#include "tests/soak/process_table.h"

#include <signal.h>

#include <stdexcept>

namespace kelvo::soak {
namespace {

// A death by signal counts as our kill only if we killed it and the signal was SIGKILL; otherwise
// the signal is reported. A normal exit marked as killed means our kill came too late, and then
// the exit code is left unset.
Ending EndingOf(const testing::ChildEnding& ended, bool killedByUs) {
  Ending ending;
  if (ended.signal != 0) {
    ending.killedByUs = killedByUs && ended.signal == SIGKILL;
    if (!ending.killedByUs) ending.signal = ended.signal;
  } else {
    ending.killedByUs = killedByUs;  // the kill came after it had ended on its own
    if (!ending.killedByUs) ending.exitCode = ended.exitCode;
  }
  ending.wroteErrors = !ended.errors.empty();
  return ending;
}

}  // namespace

Ending ProcessTable::Run(const std::string& kind, const std::string& program,
                         const std::vector<std::string>& args) {
  std::vector<std::string> argv = prefix_;
  argv.push_back(program);
  argv.insert(argv.end(), args.begin(), args.end());
  testing::ChildOptions options;
  options.environment = environment_;
  options.wholeEnvironment = true;
  options.output = testing::Stream::kDropped;
  // The kill is meant for the program alone, as a crash would end it.
  options.ownGroup = false;
  std::optional<testing::ChildProcess> child;
  try {
    child.emplace(argv.front(), std::vector<std::string>(argv.begin() + 1, argv.end()), options);
  } catch (const std::runtime_error&) {
    // A child that cannot be started yields a default Ending.
    return {};
  }
  const pid_t pid = child->Id();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The pointer stays valid because child lives in this frame until after the entry is erased.
    running_[pid] = {kind, &*child, std::chrono::steady_clock::now()};
  }
  // Wait for the end without reaping, leave the table, then reap.
  child->AwaitEndUnreaped();
  Entry entry;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    entry = running_[pid];
    running_.erase(pid);
  }
  const testing::ChildEnding& ended = child->Wait();
  // A hung child is reported as kHung, whatever else the entry says.
  if (entry.hung) return {false, 0, kHung, !ended.errors.empty()};
  return EndingOf(ended, entry.killedByUs);
}

std::string ProcessTable::KillOne(std::mt19937& random) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<pid_t> candidates;
  for (const auto& [pid, entry] : running_) {
    if (!entry.killedByUs) candidates.push_back(pid);
  }
  if (candidates.empty()) return "";
  // The choice is taken modulo the number of candidates, from children not already killed.
  const pid_t pid = candidates[static_cast<std::size_t>(random() % candidates.size())];
  Entry& entry = running_[pid];
  entry.killedByUs = true;
  entry.child->Signal(SIGKILL);
  return entry.kind;
}

// Each hung child is marked and killed only once, so the count covers only those newly found.
int ProcessTable::KillHung(std::chrono::steady_clock::duration limit) {
  std::lock_guard<std::mutex> lock(mutex_);
  int hung = 0;
  for (auto& [pid, entry] : running_) {
    if (!entry.hung && std::chrono::steady_clock::now() - entry.start > limit) {
      entry.hung = true;
      entry.child->Signal(SIGKILL);
      ++hung;
    }
  }
  return hung;
}

}  // namespace kelvo::soak
