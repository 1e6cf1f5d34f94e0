#pragma once
// Running the Windows build's programs under wine from a Linux test, in the
// prefix, with the warm server and on the screen that the wine fixture left
// running, through the tests' one child-process runner.
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "testing/process.h"

namespace kelvo::wine {

struct WineRun {
  int exitCode = -1;   // as the shell sees it: 8 bits; -1 when wine died of a signal
  std::string output;  // standard output, bytes as written
  std::string errors;  // standard error
  std::chrono::milliseconds elapsed{0};
};

// Whether wine's loader failed the start before the program ran: on a loaded
// machine it now and then ends with 1 without a word (its own messages are
// off). None of the programs run here ends with 1 and says nothing.
bool LoaderFailed(const WineRun& run);

// The Windows path (drive Z:, which maps to /) of a Unix path.
std::string WindowsPath(const std::filesystem::path& unixPath);

// A program started under wine and not yet waited for; one still running
// when it goes is killed with its process group.
class WineProcess {
 public:
  explicit WineProcess(testing::ChildProcess child) : child_(std::move(child)) {}
  // Standard output as far as the program has written it.
  std::string OutputSoFar() const { return child_.OutputSoFar(); }
  // Blocks until the program has ended; later calls give the same run.
  WineRun Wait();
  // The run, when the program has already ended; does not block.
  std::optional<WineRun> Ended();

 private:
  testing::ChildProcess child_;
};

class WineSession {
 public:
  // `state` is the wine fixture's folder (prefix, display), `bin` the win64
  // build's bin/ folder.
  WineSession(std::filesystem::path state, std::filesystem::path bin)
      : state_(std::move(state)), bin_(std::move(bin)) {}

  const std::filesystem::path& Bin() const { return bin_; }
  const std::filesystem::path& State() const { return state_; }
  // What a program of the session runs with: this process's environment,
  // the fixture's wine settings, then `extra`; as "NAME=value" entries.
  std::vector<std::string> Environment(const std::map<std::string, std::string>& extra = {}) const;

  // Starts `program` (a Unix path to a .exe) with `arguments` in `folder`,
  // with the session's environment plus `extra` (which may also override).
  WineProcess Start(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                    const std::filesystem::path& folder,
                    const std::map<std::string, std::string>& extra = {}) const;
  // Start, then Wait; a run that wine's loader failed to start (exit 1, no
  // output at all) is tried again, twice at most.
  WineRun Run(const std::filesystem::path& program, const std::vector<std::string>& arguments,
              const std::filesystem::path& folder,
              const std::map<std::string, std::string>& extra = {}) const;

 private:
  std::filesystem::path state_;
  std::filesystem::path bin_;
};

}  // namespace kelvo::wine
