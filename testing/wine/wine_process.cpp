#include "testing/wine/wine_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace kelvo::wine {
namespace {

namespace fs = std::filesystem;

std::string FileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string WithoutLineEnd(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// This process's environment, the wine settings of the fixture, then `extra`.
std::vector<std::string> ChildEnvironment(const fs::path& state,
                                          const std::map<std::string, std::string>& extra) {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::size_t equals = text.find('=');
    if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  variables["WINEPREFIX"] = (state / "prefix").string();
  variables["WINEARCH"] = "win64";
  variables["WINEDEBUG"] = "-all";
  variables["WINEDLLOVERRIDES"] = "mscoree,mshtml=";
  variables["LC_ALL"] = "C.UTF-8";
  // Every program of the prefix has to use the screen that the prefix's
  // desktop was started on.
  variables["DISPLAY"] = WithoutLineEnd(FileText(state / "display"));
  for (const auto& [name, value] : extra) variables[name] = value;
  std::vector<std::string> environment;
  for (const auto& [name, value] : variables) environment.push_back(name + "=" + value);
  return environment;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Output goes to files, not pipes: wine's own helper processes may inherit
// the descriptors and keep a pipe open long after the program ended.
[[noreturn]] void ExecInChild(const fs::path& folder, const fs::path& outputFile,
                              const fs::path& errorFile, std::vector<char*>& argv,
                              std::vector<char*>& envp) {
  if (::chdir(folder.c_str()) != 0) ::_exit(126);
  const int input = ::open("/dev/null", O_RDONLY);
  const int output = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int errors = ::open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (input < 0 || output < 0 || errors < 0) ::_exit(126);
  ::dup2(input, 0);
  ::dup2(output, 1);
  ::dup2(errors, 2);
  ::execve(argv[0], argv.data(), envp.data());
  ::_exit(127);
}

}  // namespace

bool LoaderFailed(const WineRun& run) {
  return run.exitCode == 1 && run.output.empty() && run.errors.empty();
}

std::string WindowsPath(const fs::path& unixPath) {
  std::string path = "Z:" + fs::absolute(unixPath).lexically_normal().string();
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

std::string WineProcess::OutputSoFar() const { return FileText(outputFile_); }

WineRun WineProcess::Wait() {
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  return Finished(status);
}

std::optional<WineRun> WineProcess::Ended() {
  int status = 0;
  pid_t ended = 0;
  while ((ended = ::waitpid(pid_, &status, WNOHANG)) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  if (ended == 0) return std::nullopt;
  return Finished(status);
}

WineRun WineProcess::Finished(int status) const {
  WineRun run;
  run.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start_);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.output = FileText(outputFile_);
  run.errors = FileText(errorFile_);
  return run;
}

WineProcess WineSession::Start(const fs::path& program, const std::vector<std::string>& arguments,
                               const fs::path& folder,
                               const std::map<std::string, std::string>& extra) const {
  static std::atomic<int> runs{0};
  const std::string name = ".wine-run-" + std::to_string(++runs);
  std::vector<std::string> argvTexts{"/usr/lib/wine/wine64", program.string()};
  argvTexts.insert(argvTexts.end(), arguments.begin(), arguments.end());
  std::vector<std::string> envTexts = ChildEnvironment(state_, extra);
  std::vector<char*> argv = Pointers(argvTexts);
  std::vector<char*> envp = Pointers(envTexts);
  const fs::path outputFile = folder / (name + ".stdout");
  const fs::path errorFile = folder / (name + ".stderr");

  const pid_t child = ::fork();
  if (child == 0) ExecInChild(folder, outputFile, errorFile, argv, envp);
  if (child < 0) throw std::runtime_error("fork failed");
  return WineProcess(child, outputFile, errorFile);
}

std::vector<std::string> WineSession::Environment(const std::map<std::string, std::string>& extra) const {
  return ChildEnvironment(state_, extra);
}

// A start that wine's loader failed is tried again, twice at most.
WineRun WineSession::Run(const fs::path& program, const std::vector<std::string>& arguments,
                         const fs::path& folder,
                         const std::map<std::string, std::string>& extra) const {
  WineRun run;
  for (int attempt = 0; attempt < 3; ++attempt) {
    run = Start(program, arguments, folder, extra).Wait();
    if (!LoaderFailed(run)) break;
  }
  return run;
}

}  // namespace kelvo::wine
