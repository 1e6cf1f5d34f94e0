/*
 * Every public operation takes the lock through a Locked guard and calls Load to bring current_ up
 * to date with the file. Changes are then written through Store, which counts the generation up
 * and replaces the file through BusFiles. Lock counts its depth, so guards nested inside a
 * BeginCall/EndCall pair share one file lock. Load skips parsing when BusFiles reports kUnchanged
 * and returns the damage message kept from the last parse.
 */
#include "simpleio/sim/file_bus_store.h"

#include <variant>

#include "simpleio/sim/bus_format.h"

namespace kelvo::sim {
namespace {

// Returned by every operation when busFile_ is empty.
constexpr const char* kNoPlace =
    "Kein Ort für die Busdatei: SIMPLEIO_SIM_BUS (oder HOME) ist nicht gesetzt";

// Copies the path's UTF-8 bytes, so messages are UTF-8 whatever the platform's narrow encoding is.
std::string PathText(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

// Appends to `lines` without clearing it. A final '\n' adds no empty line, but an inner one does:
// "a\n\nb" gives "a", "", "b".
void SplitLines(const std::string& text, std::vector<std::string>& lines) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace

// The lock for one operation, unless the call around it holds it already.
class FileBusStore::Locked {
 public:
  // held_ is declared before status, so its default false is set before Lock writes through the
  // reference. If the members were swapped, the default would overwrite Lock's answer.
  Locked(FileBusStore& store, Folder folder) : store_(store), status(store.Lock(folder, held_)) {}
  // Unlock runs only when this guard took a count. A failed lock, or a read where the bus has no
  // folder, owes none.
  ~Locked() {
    if (held_) store_.Unlock();
  }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  FileBusStore& store_;
  bool held_ = false;

 public:
  const StoreStatus status;
};

FileBusStore::FileBusStore(std::filesystem::path busFile, const Clock& clock)
    : busFile_(std::move(busFile)), clock_(clock), files_(MakeBusFiles(busFile_, kBusHeadBytes)) {}

StoreStatus FileBusStore::Read(const std::function<void(const SimBus&)>& inspect) {
  // kLeave: a read never creates the bus folder. Where the folder is missing, Load runs without
  // the lock.
  const Locked locked(*this, Folder::kLeave);
  if (!locked.status.Ok()) return locked.status;
  const StoreStatus status = Load();
  if (status.Ok()) inspect(current_);
  return status;
}

StoreStatus FileBusStore::Modify(const std::function<bool(SimBus&)>& change) {
  const Locked locked(*this, Folder::kMake);
  if (!locked.status.Ok()) return locked.status;
  const StoreStatus status = Load();
  if (!status.Ok()) return status;
  // The change works on a copy, so a refusal or a failed Store leaves current_ as it was loaded.
  SimBus changed = current_;
  // A refused change is not an error: it writes nothing and returns success.
  if (!change(changed)) return {};
  return Store(changed);
}

StoreStatus FileBusStore::Reset(std::uint64_t resetTimeMs) {
  const Locked locked(*this, Folder::kMake);
  if (!locked.status.Ok()) return locked.status;
  StoreStatus status = Load();
  if (!status.Ok()) return status;
  SimBus fresh;
  // nextId carries over so ids and serials stay unique across a reset. Copying generation makes a
  // bus that is already this fresh compare equal in Store, so it is not rewritten.
  fresh.nextId = current_.nextId;
  fresh.resetTimeMs = resetTimeMs;
  fresh.generation = current_.generation;
  status = Store(fresh);
  if (!status.Ok()) return status;
  std::string error;
  // The journal is cleared only after the bus was stored. If clearing fails, the reset bus stays,
  // along with the old journal lines.
  if (!files_->ClearJournal(error)) return {error};
  return {};
}

StoreStatus FileBusStore::AppendJournal(std::string_view line) {
  const Locked locked(*this, Folder::kMake);
  if (!locked.status.Ok()) return locked.status;
  std::string text(line);
  text += '\n';
  std::string error;
  if (!files_->AppendJournal(text, error)) return {error};
  return {};
}

StoreStatus FileBusStore::ReadJournal(std::vector<std::string>& lines) {
  // Unlike the other operations, this one takes no lock.
  if (busFile_.empty()) return {kNoPlace};
  lines.clear();
  std::string text;
  std::string error;
  switch (files_->ReadJournal(text, error)) {
    case FileRead::kFailed:
      return {error};
    // With no journal file yet, there are no lines, and the result is success.
    case FileRead::kMissing:
      return {};
    default:
      SplitLines(text, lines);
      return {};
  }
}

// Holds the lock for a whole library call. A failure is swallowed here: callLocked_ stays false,
// and each inner operation then tries the lock itself and reports the error.
void FileBusStore::BeginCall() {
  bool held = false;
  callLocked_ = Lock(Folder::kMake, held).Ok() && held;
}

void FileBusStore::EndCall() {
  // Does nothing when BeginCall did not get the lock.
  if (callLocked_) Unlock();
  callLocked_ = false;
}

StoreStatus FileBusStore::Lock(Folder folder, bool& held) {
  held = false;
  if (busFile_.empty()) return {kNoPlace};
  // Only the outermost user touches the file lock. For example, BeginCall and then Read reach
  // depth 2, and Read's Unlock goes back to 1 without releasing the lock.
  if (lockDepth_ == 0) {
    std::string error;
    if (!files_->Lock(error)) {
      // The first change on a machine makes the bus's folder; where there is
      // none, there is no bus file either, and a read needs no lock.
      const std::filesystem::path place = busFile_.parent_path();
      std::error_code folderError;
      // When the folder exists (or cannot be checked), the lock failure is a real error.
      if (place.empty() || std::filesystem::exists(place, folderError)) return {error};
      if (folder == Folder::kLeave) return {};
      // kMake creates the folder and its parents, then tries the lock once more.
      std::filesystem::create_directories(place, folderError);
      if (folderError) {
        return {"Ordner " + PathText(place) + " kann nicht angelegt werden: " + folderError.message()};
      }
      error.clear();
      if (!files_->Lock(error)) return {error};
    }
  }
  ++lockDepth_;
  held = true;
  return {};
}

void FileBusStore::Unlock() {
  if (--lockDepth_ == 0) files_->Unlock();
}

StoreStatus FileBusStore::Load() {
  if (busFile_.empty()) return {kNoPlace};
  std::string text;
  std::string error;
  switch (files_->ReadBus(text, error)) {
    // The file is as last read, so current_ still holds it. The damage message repeats the last
    // parse error, so a damaged file stays reported until it changes; it is empty when that parse
    // succeeded.
    case FileRead::kUnchanged:
      return {damage_};
    case FileRead::kFailed:
      // Marks current_ as no longer matching the file, so the next Store cannot skip its write.
      currentFromFile_ = false;
      damage_.clear();
      return {error};
    case FileRead::kMissing:
      current_ = SimBus{};
      current_.resetTimeMs = clock_.NowMs();
      // A file made anew must not repeat the generation that a file deleted
      // before it had when another process last looked at it.
      current_.generation = clock_.NowMs();
      currentFromFile_ = false;
      damage_.clear();
      return {};
    case FileRead::kRead:
      break;
  }
  auto parsed = ParseBus(text);
  // A damaged file is never replaced. Modify and Reset stop at this error, before Store.
  if (const auto* damage = std::get_if<BusParseError>(&parsed)) {
    currentFromFile_ = false;
    damage_ = "Busdatei " + PathText(busFile_) + " ist beschädigt, " + Describe(*damage);
    return {damage_};
  }
  current_ = std::move(std::get<SimBus>(parsed));
  currentFromFile_ = true;
  damage_.clear();
  return {};
}

StoreStatus FileBusStore::Store(const SimBus& bus) {
  // Rewriting what is there already would only make other processes read
  // the file again.
  if (currentFromFile_ && bus == current_) return {};
  // The generation comes from current_, not from the change, so a handler cannot set it. For
  // example, a loaded generation 7 is written as 8.
  SimBus stored = bus;
  stored.generation = current_.generation + 1;
  std::string error;
  if (!files_->ReplaceBus(FormatBus(stored), error)) return {error};
  // current_ is updated only after the replace succeeded; if it fails, memory still holds the
  // loaded bus.
  current_ = std::move(stored);
  currentFromFile_ = true;
  damage_.clear();
  return {};
}

}  // namespace kelvo::sim
