#include <windows.h>

#include <cstdlib>
#include <string>

#include "simpleio/sim/bus_file_os.h"

namespace kelvo::sim {
namespace {

std::wstring EnvironmentValue(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  return value != nullptr ? value : L"";
}

std::string PathText(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

std::string SystemReason(DWORD code) { return "Windows-Fehlercode " + std::to_string(code); }

std::filesystem::path Beside(const std::filesystem::path& file, const wchar_t* suffix) {
  std::filesystem::path sidecar = file;
  sidecar += suffix;
  return sidecar;
}

bool IsMissing(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

// A handle that closes itself.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() { Close(); }
  Handle(Handle&& other) noexcept : handle_(other.handle_) { other.handle_ = INVALID_HANDLE_VALUE; }
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = other.handle_;
      other.handle_ = INVALID_HANDLE_VALUE;
    }
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  HANDLE Get() const { return handle_; }
  bool Open() const { return handle_ != INVALID_HANDLE_VALUE; }
  void Close() {
    if (Open()) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

Handle OpenForReading(const std::filesystem::path& file) {
  return Handle(CreateFileW(file.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool WriteAll(HANDLE file, std::string_view content) {
  while (!content.empty()) {
    DWORD written = 0;
    const DWORD chunk =
        static_cast<DWORD>(content.size() > 0x10000000 ? 0x10000000 : content.size());
    if (!WriteFile(file, content.data(), chunk, &written, nullptr) || written == 0) return false;
    content.remove_prefix(written);
  }
  return true;
}

// Reads on from the file position until `text` holds `limit` bytes, or to
// the end when `limit` is 0.
bool ReadOn(HANDLE file, std::string& text, std::size_t limit = 0) {
  char buffer[16384];
  for (;;) {
    const std::size_t wanted = limit == 0 ? sizeof buffer : limit - text.size();
    if (wanted == 0) return true;
    DWORD count = 0;
    const DWORD chunk = static_cast<DWORD>(wanted < sizeof buffer ? wanted : sizeof buffer);
    if (!ReadFile(file, buffer, chunk, &count, nullptr)) return false;
    if (count == 0) return true;
    text.append(buffer, count);
  }
}

// A reader that has the bus file open keeps it from being replaced for the
// moment of its read (Windows will not rename over an open file). Readers of
// this library hold the lock, but other programs may look at the file.
bool MoveOverWithPatience(const std::filesystem::path& from, const std::filesystem::path& to) {
  constexpr int kAttempts = 400;  // about two seconds
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    const DWORD error = GetLastError();
    if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) return false;
    Sleep(5);
  }
  return false;
}

// What the path tells of the bus file without opening it: size, creation
// and last-write time. A file renamed over it was made anew, so its
// creation time differs too, as far as the clock's steps tell.
struct Attributes {
  WIN32_FILE_ATTRIBUTE_DATA data{};

  bool operator==(const Attributes& other) const {
    const auto same = [](const FILETIME& a, const FILETIME& b) {
      return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
    };
    return data.nFileSizeLow == other.data.nFileSizeLow &&
           data.nFileSizeHigh == other.data.nFileSizeHigh &&
           same(data.ftCreationTime, other.data.ftCreationTime) &&
           same(data.ftLastWriteTime, other.data.ftLastWriteTime);
  }
};

class WindowsBusFiles final : public BusFiles {
 public:
  WindowsBusFiles(std::filesystem::path busFile, std::size_t headBytes)
      : busFile_(std::move(busFile)),
        lockFile_(Beside(busFile_, L".lock")),
        journalFile_(Beside(busFile_, L".journal")),
        temporaryFile_(Beside(busFile_, L".tmp")),
        headBytes_(headBytes) {}

  bool Lock(std::string& error) override {
    // Kept open without FILE_SHARE_DELETE, so that nobody can delete the lock
    // file that this process locks while others would lock a new one.
    if (!lock_.Open()) {
      lock_ = Handle(CreateFileW(lockFile_.c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
      if (!lock_.Open()) {
        error = "Sperrdatei " + PathText(lockFile_) +
                " kann nicht geöffnet werden: " + SystemReason(GetLastError());
        return false;
      }
    }
    // Without LOCKFILE_FAIL_IMMEDIATELY the call waits until the lock is free.
    OVERLAPPED whole{};
    if (!LockFileEx(lock_.Get(), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
      error = "Sperrdatei " + PathText(lockFile_) +
              " kann nicht gesperrt werden: " + SystemReason(GetLastError());
      return false;
    }
    return true;
  }

  void Unlock() override {
    OVERLAPPED whole{};
    UnlockFileEx(lock_.Get(), 0, MAXDWORD, MAXDWORD, &whole);
  }

  // Opening the file for each look would cost a handle (and its file ID a
  // query of the volume, about 0.7 ms under wine), and a handle kept open
  // would keep other processes from replacing the file. So every writer
  // mirrors the first bytes of what it wrote, which hold the generation, in
  // the lock file, and a look reads that mirror through the kept lock handle
  // and the file's attributes from its path.
  FileRead ReadBus(std::string& text, std::string& error) override {
    Attributes now;
    if (!GetFileAttributesExW(busFile_.c_str(), GetFileExInfoStandard, &now.data)) {
      return Unreadable(GetLastError(), error);
    }
    if ((now.data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return Unreadable(ERROR_ACCESS_DENIED, error);
    }
    if (known_ && now == attributes_ && MirroredHead() == head_) return FileRead::kUnchanged;
    const Handle file = OpenForReading(busFile_);
    text.clear();
    if (!file.Open() || !ReadOn(file.Get(), text)) return Unreadable(GetLastError(), error);
    attributes_ = now;
    head_ = Padded(text);
    known_ = true;
    return FileRead::kRead;
  }

  bool ReplaceBus(std::string_view content, std::string& error) override {
    // Callers hold the lock, so one temporary name suffices.
    Handle file(CreateFileW(temporaryFile_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Open()) {
      error = "Busdatei: " + PathText(temporaryFile_) +
              " kann nicht angelegt werden: " + SystemReason(GetLastError());
      return false;
    }
    if (!WriteAll(file.Get(), content)) {
      error = "Busdatei: " + PathText(temporaryFile_) +
              " kann nicht geschrieben werden: " + SystemReason(GetLastError());
      file.Close();
      DeleteFileW(temporaryFile_.c_str());
      return false;
    }
    file.Close();
    if (!MoveOverWithPatience(temporaryFile_, busFile_)) {
      error = "Busdatei: " + PathText(busFile_) +
              " kann nicht ersetzt werden: " + SystemReason(GetLastError());
      DeleteFileW(temporaryFile_.c_str());
      return false;
    }
    head_ = Padded(content);
    // Should either step fail, the next look reads the file once more.
    known_ = GetFileAttributesExW(busFile_.c_str(), GetFileExInfoStandard, &attributes_.data) &&
             Mirror(head_);
    return true;
  }

  bool AppendJournal(std::string_view line, std::string& error) override {
    // With FILE_APPEND_DATA alone every write goes to the end of the file.
    if (!journal_.Open()) {
      journal_ = Handle(CreateFileW(journalFile_.c_str(), FILE_APPEND_DATA,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    }
    if (!journal_.Open() || !WriteAll(journal_.Get(), line)) {
      error = "Journal " + PathText(journalFile_) +
              " kann nicht geschrieben werden: " + SystemReason(GetLastError());
      return false;
    }
    return true;
  }

  bool ClearJournal(std::string& error) override {
    // Emptied in place: handles kept open in append mode go on at the new end.
    const Handle file(CreateFileW(journalFile_.c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Open()) {
      error = "Journal " + PathText(journalFile_) +
              " kann nicht geleert werden: " + SystemReason(GetLastError());
      return false;
    }
    return true;
  }

  FileRead ReadJournal(std::string& text, std::string& error) override {
    const Handle file = OpenForReading(journalFile_);
    text.clear();
    if (!file.Open() && IsMissing(GetLastError())) return FileRead::kMissing;
    if (!file.Open() || !ReadOn(file.Get(), text)) {
      error = "Journal " + PathText(journalFile_) +
              " kann nicht gelesen werden: " + SystemReason(GetLastError());
      return FileRead::kFailed;
    }
    return FileRead::kRead;
  }

 private:
  // The first headBytes_ bytes of `content`, filled up with zero bytes.
  std::string Padded(std::string_view content) const {
    std::string head(content.substr(0, headBytes_));
    head.resize(headBytes_, '\0');
    return head;
  }

  std::string MirroredHead() const {
    std::string head(headBytes_, '\0');
    OVERLAPPED atStart{};
    DWORD count = 0;
    if (!ReadFile(lock_.Get(), head.data(), static_cast<DWORD>(head.size()), &count, &atStart)) {
      return {};
    }
    return head;
  }

  bool Mirror(const std::string& head) const {
    OVERLAPPED atStart{};
    DWORD count = 0;
    return WriteFile(lock_.Get(), head.data(), static_cast<DWORD>(head.size()), &count, &atStart) &&
           count == head.size();
  }

  FileRead Unreadable(DWORD code, std::string& error) {
    known_ = false;
    if (IsMissing(code)) return FileRead::kMissing;
    error = "Busdatei " + PathText(busFile_) + " kann nicht gelesen werden: " + SystemReason(code);
    return FileRead::kFailed;
  }

  std::filesystem::path busFile_;
  std::filesystem::path lockFile_;
  std::filesystem::path journalFile_;
  std::filesystem::path temporaryFile_;
  std::size_t headBytes_;
  Handle lock_;
  Attributes attributes_;
  std::string head_;
  bool known_ = false;
  Handle journal_;
};

}  // namespace

std::filesystem::path BusFilePath() {
  const std::wstring explicitPath = EnvironmentValue(L"SIMPLEIO_SIM_BUS");
  if (!explicitPath.empty()) return explicitPath;
  const std::wstring localAppData = EnvironmentValue(L"LOCALAPPDATA");
  if (!localAppData.empty()) return std::filesystem::path(localAppData) / L"simpleio-sim" / L"bus";
  return {};
}

std::unique_ptr<BusFiles> MakeBusFiles(const std::filesystem::path& busFile, std::size_t headBytes) {
  return std::make_unique<WindowsBusFiles>(busFile, headBytes);
}

}  // namespace kelvo::sim
