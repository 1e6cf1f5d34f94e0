#include "simpleio/sim/file_bus_store.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <variant>

#include "simpleio/sim/bus_format.h"

namespace kelvo::sim {
namespace {

enum class FileRead { kRead, kMissing, kFailed };

std::string PathText(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

FileRead ReadWholeFile(const std::filesystem::path& path, std::string& text, std::string& reason) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    const int openError = errno;
    std::error_code error;
    if (!std::filesystem::exists(path, error) && !error) return FileRead::kMissing;
    reason = std::strerror(openError);
    return FileRead::kFailed;
  }
  text.clear();
  char buffer[8192];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) {
    reason = std::strerror(errno);
    return FileRead::kFailed;
  }
  return FileRead::kRead;
}

std::filesystem::path Beside(const std::filesystem::path& file, const char* suffix) {
  std::filesystem::path sidecar = file;
  sidecar += suffix;
  return sidecar;
}

}  // namespace

FileBusStore::FileBusStore(std::filesystem::path busFile, const Clock& clock)
    : busFile_(std::move(busFile)),
      lockFile_(Beside(busFile_, ".lock")),
      journalFile_(Beside(busFile_, ".journal")),
      clock_(clock) {}

StoreStatus FileBusStore::Read(const std::function<void(const SimBus&)>& inspect) {
  StoreStatus status = Load();
  if (status.Ok()) inspect(current_);
  return status;
}

StoreStatus FileBusStore::Modify(const std::function<bool(SimBus&)>& change) {
  std::unique_ptr<FileLock> lock;
  StoreStatus status = Lock(lock);
  if (!status.Ok()) return status;
  status = Load();
  if (!status.Ok()) return status;
  SimBus changed = current_;
  if (!change(changed)) return {};
  return Store(changed);
}

StoreStatus FileBusStore::Reset(std::uint64_t resetTimeMs) {
  std::unique_ptr<FileLock> lock;
  StoreStatus status = Lock(lock);
  if (status.Ok()) status = Load();
  if (!status.Ok()) return status;
  SimBus fresh;
  fresh.nextId = current_.nextId;
  fresh.resetTimeMs = resetTimeMs;
  status = Store(fresh);
  if (!status.Ok()) return status;
  std::ofstream journal(journalFile_, std::ios::binary | std::ios::trunc);
  if (!journal) {
    return {"Journal " + PathText(journalFile_) + " kann nicht geleert werden: " +
            std::strerror(errno)};
  }
  return {};
}

StoreStatus FileBusStore::AppendJournal(std::string_view line) {
  std::unique_ptr<FileLock> lock;
  StoreStatus status = Lock(lock);
  if (!status.Ok()) return status;
  std::string text(line);
  text += '\n';
  // One write of the whole line, appended at the end wherever other
  // processes have got to.
  std::ofstream journal(journalFile_, std::ios::binary | std::ios::app);
  journal.write(text.data(), static_cast<std::streamsize>(text.size()));
  journal.close();
  if (!journal) {
    return {"Journal " + PathText(journalFile_) + " kann nicht geschrieben werden: " +
            std::strerror(errno)};
  }
  return {};
}

StoreStatus FileBusStore::ReadJournal(std::vector<std::string>& lines) {
  if (busFile_.empty()) return Load();
  std::string text;
  std::string reason;
  lines.clear();
  switch (ReadWholeFile(journalFile_, text, reason)) {
    case FileRead::kMissing:
      return {};
    case FileRead::kFailed:
      return {"Journal " + PathText(journalFile_) + " kann nicht gelesen werden: " + reason};
    case FileRead::kRead:
      break;
  }
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return {};
}

StoreStatus FileBusStore::Load() {
  if (busFile_.empty()) {
    return {"Kein Ort für die Busdatei: SIMPLEIO_SIM_BUS (oder HOME) ist nicht gesetzt"};
  }
  std::string text;
  std::string reason;
  switch (ReadWholeFile(busFile_, text, reason)) {
    case FileRead::kMissing:
      current_ = SimBus{};
      current_.resetTimeMs = clock_.NowMs();
      currentFromFile_ = false;
      return {};
    case FileRead::kFailed:
      return {"Busdatei " + PathText(busFile_) + " kann nicht gelesen werden: " + reason};
    case FileRead::kRead:
      break;
  }
  if (currentFromFile_ && text == currentText_) return {};
  auto parsed = ParseBus(text);
  if (const auto* error = std::get_if<BusParseError>(&parsed)) {
    return {"Busdatei " + PathText(busFile_) + " ist beschädigt, " + Describe(*error)};
  }
  current_ = std::move(std::get<SimBus>(parsed));
  currentText_ = std::move(text);
  currentFromFile_ = true;
  return {};
}

StoreStatus FileBusStore::Lock(std::unique_ptr<FileLock>& lock) {
  if (busFile_.empty()) return Load();
  std::string error;
  lock = LockExclusively(lockFile_, error);
  if (lock) return {};
  // The first change on a machine makes the bus's folder.
  const std::filesystem::path folder = lockFile_.parent_path();
  std::error_code folderError;
  if (folder.empty() || std::filesystem::exists(folder, folderError)) return {error};
  std::filesystem::create_directories(folder, folderError);
  if (folderError) {
    return {"Ordner " + PathText(folder) + " kann nicht angelegt werden: " + folderError.message()};
  }
  error.clear();
  lock = LockExclusively(lockFile_, error);
  return {error};
}

StoreStatus FileBusStore::Store(const SimBus& bus) {
  std::string text = FormatBus(bus);
  // Rewriting what is there already would only wake other readers' parsers.
  if (currentFromFile_ && text == currentText_) return {};
  std::string error;
  if (!ReplaceFileContent(busFile_, text, error)) return {"Busdatei: " + error};
  current_ = bus;
  currentText_ = std::move(text);
  currentFromFile_ = true;
  return {};
}

}  // namespace kelvo::sim
