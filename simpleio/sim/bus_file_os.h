#pragma once
// What the bus file needs of the operating system: where the file lives, and
// the three files of one bus (the bus, FILE.lock, FILE.journal) opened once
// and kept open, so that a library call costs a few system calls whatever
// the size of the bus. One implementation file per platform.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace kelvo::sim {

// $SIMPLEIO_SIM_BUS when set and not empty, else the per-user default
// ($XDG_STATE_HOME/simpleio-sim/bus, $HOME/.local/state/simpleio-sim/bus;
// %LOCALAPPDATA%\simpleio-sim\bus on Windows). Empty when none can be found.
std::filesystem::path BusFilePath();

enum class FileRead {
  kUnchanged,  // still the version this object read or wrote last
  kRead,       // a version not seen before, read whole
  kMissing,    // no file there
  kFailed,     // could not be read; see the error
};

// The files of one bus. Error texts name the file and the reason. Not
// thread-safe; each object is one holder of the lock.
class BusFiles {
 public:
  virtual ~BusFiles() = default;

  // Waits until this process holds the lock beside the bus (made when
  // missing; its folder must exist). Not reentrant: one Lock, one Unlock.
  virtual bool Lock(std::string& error) = 0;
  virtual void Unlock() = 0;

  // With the lock held: whether the bus file is still the version read or
  // written last, told from what the system says of the file without
  // reading it (Linux: inode, size and last-write time; Windows: size,
  // creation and last-write time) and from its first bytes (as many as
  // MakeBusFiles was given), which hold the generation that every store
  // counts up (Windows: as every writer mirrors them in the lock file).
  // Otherwise reads the whole file into `text`, all of one version.
  virtual FileRead ReadBus(std::string& text, std::string& error) = 0;
  // With the lock held: writes `content` to a temporary file beside the bus
  // file and renames it over that, so that readers see either the old or the
  // new content. On failure the bus file is unchanged. The written version
  // counts as read.
  virtual bool ReplaceBus(std::string_view content, std::string& error) = 0;

  // With the lock held: appends `line` (with its line end) to the journal in
  // one write, through a handle kept open in append mode.
  virtual bool AppendJournal(std::string_view line, std::string& error) = 0;
  // With the lock held: empties the journal; appending handles of other
  // processes go on at its new end.
  virtual bool ClearJournal(std::string& error) = 0;
  // The whole journal into `text`: kRead, kMissing or kFailed.
  virtual FileRead ReadJournal(std::string& text, std::string& error) = 0;
};

// Opens nothing yet: each file is opened on first use. `headBytes`: how many
// first bytes of the bus file tell its version.
std::unique_ptr<BusFiles> MakeBusFiles(const std::filesystem::path& busFile, std::size_t headBytes);

}  // namespace kelvo::sim
