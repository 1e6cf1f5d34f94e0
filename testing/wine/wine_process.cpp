#include "testing/wine/wine_process.h"

#include <fstream>
#include <sstream>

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

// What a run under wine reports, from how its process ended.
WineRun RunOf(const testing::ChildEnding& ending) {
  WineRun run;
  run.exitCode = ending.exitCode;
  run.output = ending.output;
  run.errors = ending.errors;
  run.elapsed = ending.elapsed;
  return run;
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

WineRun WineProcess::Wait() { return RunOf(child_.Wait()); }

std::optional<WineRun> WineProcess::Ended() {
  const std::optional<testing::ChildEnding> ending = child_.Ended();
  if (!ending) return std::nullopt;
  return RunOf(*ending);
}

// Output goes to unnamed files, not pipes (the runner's rule): wine's own
// helper processes may inherit the descriptors and keep a pipe open long
// after the program ended.
WineProcess WineSession::Start(const fs::path& program, const std::vector<std::string>& arguments,
                               const fs::path& folder,
                               const std::map<std::string, std::string>& extra) const {
  std::vector<std::string> wineArguments{program.string()};
  wineArguments.insert(wineArguments.end(), arguments.begin(), arguments.end());
  testing::ChildOptions options;
  options.environment = ChildEnvironment(state_, extra);
  options.wholeEnvironment = true;
  options.workingDirectory = folder;
  return WineProcess(testing::ChildProcess("/usr/lib/wine/wine64", wineArguments, options));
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
