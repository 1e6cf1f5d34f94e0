// The child-process runner the tests and benchmarks share: what the child
// gets, how its end is told, and that no child outlives its owner.
#include "testing/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "testing/temp_folder.h"

namespace kelvo::testing {
namespace {

using namespace std::chrono_literals;

// Every test below runs small /bin/sh -c scripts.
const std::string kShell = "/bin/sh";

// Whether `pid` is gone or only a zombie left for its new parent to reap.
bool Gone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  // The state field is the character two places after the last ')'. The last one is used because
  // the program name in parentheses may itself contain ')'. For "123 (sh) Z 1", the last ')' is at
  // 7 and line[9] is 'Z'.
  const std::size_t close = line.rfind(')');
  return close != std::string::npos && line.size() > close + 2 && line[close + 2] == 'Z';
}

// Polls every 10 ms. It returns true as soon as the process is gone or only a zombie, and false
// once the limit has passed.
bool GoneWithin(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!Gone(pid)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

TEST(ChildProcess, PassesEveryArgumentByteForByte) {
  const std::vector<std::string> arguments{"", "two words", "Büro-KL3", "'\"$HOME*", "-x"};
  // "sh" fills $0, so "$@" holds exactly the five arguments. printf brackets each one, which shows
  // an empty argument as [] and the quotes and $HOME unexpanded.
  std::vector<std::string> shell{"-c", "printf '[%s]' \"$@\"", "sh"};
  shell.insert(shell.end(), arguments.begin(), arguments.end());
  const ProcessResult run = RunProcess(kShell, shell);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, "[][two words][Büro-KL3]['\"$HOME*][-x]");
}

TEST(ChildProcess, AddsToTheEnvironmentOrGivesItWhole) {
  ASSERT_EQ(::setenv("KELVO_RUNNER_KEPT", "kept", 1), 0);
  ASSERT_EQ(::setenv("KELVO_RUNNER_REPLACED", "old", 1), 0);
  const std::string show = "echo \"$KELVO_RUNNER_KEPT|$KELVO_RUNNER_REPLACED|$KELVO_RUNNER_NEW\"";
  // Extra entries override inherited ones and add new ones. The value is everything after the
  // first '=', so "x=y" stays whole.
  EXPECT_EQ(RunProcess(kShell, {"-c", show}, {"KELVO_RUNNER_REPLACED=new", "KELVO_RUNNER_NEW=x=y"}).output,
            "kept|new|x=y\n");

  ChildOptions whole;
  whole.environment = {"KELVO_RUNNER_NEW=only"};
  whole.wholeEnvironment = true;
  ChildProcess child("/usr/bin/env", {}, whole);
  // With wholeEnvironment, env prints exactly the one given entry and nothing inherited.
  EXPECT_EQ(child.Wait().output, "KELVO_RUNNER_NEW=only\n") << "nothing of this process's environment";
}

TEST(ChildProcess, RunsInTheFolderAndReadsNothing) {
  kelvo::testing::TempFolder folder;
  const ProcessResult run = RunProcess(kShell, {"-c", "pwd; cat; echo read"}, {}, folder.Path().string());
  // cat meets end of input at once, so "read" follows the folder. The path is compared
  // canonically, so a symlink in the temporary folder's path does not matter.
  EXPECT_EQ(run.output, std::filesystem::canonical(folder.Path()).string() + "\nread\n");
}

TEST(ChildProcess, TellsExitCodesSignalsAndBothStreams) {
  struct Case {
    std::string script;
    int exitCode;
    int signal;
    std::string output;
    std::string errors;
  };
  for (const Case& c : {Case{"echo out; echo err >&2; exit 3", 3, 0, "out\n", "err\n"},
                        Case{"exit 0", 0, 0, "", ""},
                        Case{"echo before; kill -TERM $$", -1, SIGTERM, "before\n", ""},
                        Case{"kill -KILL $$", -1, SIGKILL, "", ""}}) {
    ChildProcess child(kShell, {"-c", c.script});
    const ChildEnding& ending = child.Wait();
    EXPECT_EQ(ending.exitCode, c.exitCode) << c.script;
    EXPECT_EQ(ending.signal, c.signal) << c.script;
    EXPECT_EQ(ending.output, c.output) << c.script;
    EXPECT_EQ(ending.errors, c.errors) << c.script;
    EXPECT_GT(ending.peakKiB, 0) << c.script;
    // Wait returns a reference to the same stored ending every time.
    EXPECT_EQ(&child.Wait(), &ending) << "the same ending again";
  }
}

TEST(ChildProcess, KeepsAnOutputLargerThanAnyPipeWithoutStalling) {
  // Three million bytes is more than a pipe holds, so the runner must drain the output while the
  // child runs. The 20 s limit turns a stall into a failure rather than a hang.
  ChildProcess child("/usr/bin/head", {"-c", "3000000", "/dev/zero"});
  const std::optional<ChildEnding> ending = child.WaitAtMost(20s);
  ASSERT_TRUE(ending);
  EXPECT_EQ(ending->output.size(), 3000000u);
}

TEST(ChildProcess, DropsWhatIsNotWanted) {
  ChildOptions options;
  options.output = Stream::kDropped;
  options.errors = Stream::kDropped;
  ChildProcess child(kShell, {"-c", "echo out; echo err >&2"}, options);
  const ChildEnding& ending = child.Wait();
  EXPECT_EQ(ending.exitCode, 0);
  EXPECT_EQ(ending.output, "");
  EXPECT_EQ(ending.errors, "");
}

TEST(ChildProcess, AStartThatFailsIsNamed) {
  // Constructing a ChildProcess throws when the program or the folder is missing, and the message
  // names the folder. RunProcess instead reports exit code 127 and names the program in the
  // errors.
  EXPECT_THROW(ChildProcess("/nonexistent/program", {}), std::runtime_error);
  try {
    ChildOptions options;
    options.workingDirectory = "/nonexistent/folder";
    ChildProcess child(kShell, {"-c", "true"}, options);
    ADD_FAILURE() << "started in a folder that does not exist";
  } catch (const std::runtime_error& failure) {
    EXPECT_NE(std::string(failure.what()).find("/nonexistent/folder"), std::string::npos) << failure.what();
  }
  const ProcessResult run = RunProcess("/nonexistent/program", {});
  EXPECT_EQ(run.exitCode, 127);
  EXPECT_NE(run.errors.find("/nonexistent/program"), std::string::npos) << run.errors;
}

TEST(ChildProcess, OutputCanBeReadWhileItRuns) {
  // exec makes sleep the child itself, so the test reads "first" while the child is still running.
  ChildProcess child(kShell, {"-c", "echo first; exec sleep 30"});
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (child.OutputSoFar().empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(child.OutputSoFar(), "first\n");
  EXPECT_FALSE(child.Ended());
}

TEST(ChildProcess, OneStillRunningWhenItsOwnerGoesIsKilledWithWhatItStarted) {
  pid_t child = 0;
  pid_t grandchild = 0;
  {
    // The shell prints the grandchild's id ($!) and waits. When the scope ends, the destructor
    // must kill and reap the shell and kill its whole group.
    ChildProcess shell(kShell, {"-c", "sleep 60 & echo $!; wait"});
    child = shell.Id();
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (shell.OutputSoFar().empty() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(10ms);
    }
    grandchild = std::stoi(shell.OutputSoFar());
  }
  EXPECT_TRUE(Gone(child)) << "reaped by the owner";
  // The grandchild is reparented when the shell dies, so it may linger as a zombie for a while.
  // Hence the polling.
  EXPECT_TRUE(GoneWithin(grandchild, 5s)) << "its group was killed";
}

TEST(ChildProcess, WaitAtMostKillsOneThatOutlastsTheLimit) {
  ChildProcess child(kShell, {"-c", "exec sleep 60"});
  const auto started = std::chrono::steady_clock::now();
  // WaitAtMost returns nothing when the limit passes and kills the child. Wait then reports
  // SIGKILL.
  EXPECT_FALSE(child.WaitAtMost(200ms));
  EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
  EXPECT_EQ(child.Wait().signal, SIGKILL);
}

TEST(ChildProcess, EndsWhenTheThreadThatStartedItEnds) {
  std::optional<ChildProcess> child;
  // The starting thread ends at once. The child must then be killed by the runner rather than run
  // on for 60 s.
  std::thread starter([&] { child.emplace(kShell, std::vector<std::string>{"-c", "exec sleep 60"}); });
  starter.join();
  ASSERT_TRUE(child);
  const std::optional<ChildEnding> ending = child->WaitAtMost(10s);
  ASSERT_TRUE(ending) << "still running after its starter ended";
  EXPECT_EQ(ending->signal, SIGKILL);
}

TEST(ChildProcess, AnEndedChildStaysUnreapedUntilWaitedFor) {
  ChildProcess child(kShell, {"-c", "exit 4"});
  // The child has ended but is not reaped, so /proc still lists its id. This is why a later Signal
  // cannot reach another process that reused the id.
  child.AwaitEndUnreaped();
  EXPECT_TRUE(std::filesystem::exists("/proc/" + std::to_string(child.Id()))) << "its id is still its own";
  child.Signal(SIGKILL);  // harmless: it has ended
  EXPECT_EQ(child.Wait().exitCode, 4);
}

}  // namespace
}  // namespace kelvo::testing
