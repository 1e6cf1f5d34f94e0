#pragma once
// The bus kept in a file that several processes share (a window and command
// lines at once). Beside it: FILE.lock, locked around every operation, and
// FILE.journal, appended to under that lock. Changes replace the file in one
// step. A missing file is an empty bus; a damaged one is an error naming the
// file and line, and is never written over.
//
// The bus as last read stays parsed in memory: under the lock, the file's
// identity and its generation (which every store counts up) tell whether
// another process has changed it since, so that an operation costs the same
// few system calls whatever the number of boxes, and a change made by
// another process is seen by the next operation.
#include <filesystem>
#include <memory>
#include <string>

#include "base/clock.h"
#include "simpleio/sim/bus_file_os.h"
#include "simpleio/sim/bus_store.h"

namespace kelvo::sim {

// One instance is not thread-safe; give each thread its own.
class FileBusStore final : public BusStore {
 public:
  // `clock` gives the reset time of a bus that has no file yet. An empty
  // `busFile` makes every operation fail with a message saying so.
  FileBusStore(std::filesystem::path busFile, const Clock& clock);

  StoreStatus Read(const std::function<void(const SimBus&)>& inspect) override;
  StoreStatus Modify(const std::function<bool(SimBus&)>& change) override;
  StoreStatus Reset(std::uint64_t resetTimeMs) override;
  StoreStatus AppendJournal(std::string_view line) override;
  StoreStatus ReadJournal(std::vector<std::string>& lines) override;
  void BeginCall() override;
  void EndCall() override;

 private:
  enum class Folder { kMake, kLeave };
  class Locked;

  // Takes the lock, or counts one more user of it; `held` tells whether
  // Unlock is owed (not for a read where the bus has no folder yet).
  StoreStatus Lock(Folder folder, bool& held);
  void Unlock();
  StoreStatus Load();
  StoreStatus Store(const SimBus& bus);

  std::filesystem::path busFile_;
  const Clock& clock_;
  std::unique_ptr<BusFiles> files_;
  int lockDepth_ = 0;
  bool callLocked_ = false;
  // The bus as last loaded or stored, and whether it came from the file
  // (else there was none); `damage_` says why the file as last read did not
  // parse, empty when it did.
  SimBus current_;
  bool currentFromFile_ = false;
  std::string damage_;
};

}  // namespace kelvo::sim
