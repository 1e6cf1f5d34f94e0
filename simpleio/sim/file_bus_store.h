#pragma once
// The bus kept in a file that several processes share (a window and command
// lines at once). Beside it: FILE.lock, locked around every change, and
// FILE.journal, appended to under that lock. Changes replace the file in one
// step; readers need no lock. A missing file is an empty bus; a damaged one
// is an error naming the file and line, and is never written over.
#include <filesystem>
#include <memory>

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

 private:
  StoreStatus Load();
  StoreStatus Lock(std::unique_ptr<FileLock>& lock);
  StoreStatus Store(const SimBus& bus);

  std::filesystem::path busFile_;
  std::filesystem::path lockFile_;
  std::filesystem::path journalFile_;
  const Clock& clock_;
  // The bus as last loaded or stored, and the file text it came from: a file
  // that still holds that text is not parsed again.
  SimBus current_;
  std::string currentText_;
  bool currentFromFile_ = false;
};

}  // namespace kelvo::sim
