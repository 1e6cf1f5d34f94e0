#pragma once
// What the bus file needs of the operating system: where the file lives,
// locking it between processes, and replacing it in one step. One
// implementation file per platform.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace kelvo::sim {

// $SIMPLEIO_SIM_BUS when set and not empty, else the per-user default
// ($XDG_STATE_HOME/simpleio-sim/bus, $HOME/.local/state/simpleio-sim/bus;
// %LOCALAPPDATA%\simpleio-sim\bus on Windows). Empty when none can be found.
std::filesystem::path BusFilePath();

// An exclusive lock held by this process; released when destroyed.
class FileLock {
 public:
  virtual ~FileLock() = default;
};

// Waits until the lock on `lockFile` (created when missing; its folder must
// exist) is held and returns it; nullptr with `error` set when it cannot be had.
std::unique_ptr<FileLock> LockExclusively(const std::filesystem::path& lockFile, std::string& error);

// Writes `content` to a temporary file beside `target` and renames it over
// `target`, so that readers see either the old or the new content. Returns
// false with `error` set when that failed; `target` is then unchanged.
bool ReplaceFileContent(const std::filesystem::path& target, std::string_view content,
                        std::string& error);

}  // namespace kelvo::sim
