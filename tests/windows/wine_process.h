#pragma once
// Running the Windows build's programs under wine from a Linux test, in the
// prefix and with the warm server that the wine fixture left running.
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace kelvo::wine {

struct WineRun {
  int exitCode = -1;  // as the shell sees it: 8 bits; -1 when wine died of a signal
  std::string output;  // standard output, bytes as written
  std::string errors;  // standard error
  std::chrono::milliseconds elapsed{0};
};

// The Windows path (drive Z:, which maps to /) of a Unix path.
std::string WindowsPath(const std::filesystem::path& unixPath);

class WineSession {
 public:
  // `state` is the wine fixture's folder (the prefix is inside), `bin` the
  // win64 build's bin/ folder.
  WineSession(std::filesystem::path state, std::filesystem::path bin)
      : state_(std::move(state)), bin_(std::move(bin)) {}

  const std::filesystem::path& Bin() const { return bin_; }
  const std::filesystem::path& State() const { return state_; }

  // Runs `program` (a Unix path to a .exe) with `arguments` in `folder`,
  // with the session's environment plus `extra` (which may also override).
  WineRun Run(const std::filesystem::path& program, const std::vector<std::string>& arguments,
              const std::filesystem::path& folder,
              const std::map<std::string, std::string>& extra = {}) const;

 private:
  std::filesystem::path state_;
  std::filesystem::path bin_;
};

}  // namespace kelvo::wine
