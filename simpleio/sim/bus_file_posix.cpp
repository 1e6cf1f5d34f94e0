#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "simpleio/sim/bus_file_os.h"

namespace kelvo::sim {
namespace {

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string SystemReason(int code) { return std::strerror(code); }

std::filesystem::path Beside(const std::filesystem::path& file, const char* suffix) {
  std::filesystem::path sidecar = file;
  sidecar += suffix;
  return sidecar;
}

bool IsMissing(int code) { return code == ENOENT || code == ENOTDIR; }

// A descriptor that closes itself.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { Close(); }
  Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      Close();
      fd_ = other.fd_;
      other.fd_ = -1;
    }
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int Get() const { return fd_; }
  bool Open() const { return fd_ >= 0; }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

bool WriteAll(int descriptor, std::string_view content) {
  while (!content.empty()) {
    const ssize_t written = ::write(descriptor, content.data(), content.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Reads from the current position to the end; errno tells why it failed.
bool ReadToEnd(int descriptor, std::string& text) {
  char buffer[16384];
  for (;;) {
    const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return false;
    if (count == 0) return true;
    text.append(buffer, static_cast<std::size_t>(count));
  }
}

// Up to `size` bytes from offset 0, without moving the file position.
bool ReadHead(int descriptor, std::size_t size, std::string& head) {
  head.resize(size);
  ssize_t count = 0;
  do {
    count = ::pread(descriptor, head.data(), size, 0);
  } while (count < 0 && errno == EINTR);
  if (count < 0) return false;
  head.resize(static_cast<std::size_t>(count));
  return true;
}

// A file deleted or renamed over since it was opened.
bool Vanished(const Descriptor& file) {
  struct stat status {};
  return ::fstat(file.Get(), &status) == 0 && status.st_nlink == 0;
}

// One version of the bus file: the file (kept open, so that its inode is
// not given to another file while it is known), its size and last-write
// time, and its first bytes.
struct Version {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  std::string head;

  static Version Of(const struct stat& status) {
    return Version{status.st_dev, status.st_ino, status.st_size, status.st_mtim, {}};
  }
  bool SameFileAs(const struct stat& status) const {
    return device == status.st_dev && inode == status.st_ino && size == status.st_size &&
           modified.tv_sec == status.st_mtim.tv_sec && modified.tv_nsec == status.st_mtim.tv_nsec;
  }
};

class PosixBusFiles final : public BusFiles {
 public:
  PosixBusFiles(std::filesystem::path busFile, std::size_t headBytes)
      : busFile_(std::move(busFile)),
        lockFile_(Beside(busFile_, ".lock")),
        journalFile_(Beside(busFile_, ".journal")),
        temporaryFile_(Beside(busFile_, ".tmp")),
        headBytes_(headBytes) {}

  bool Lock(std::string& error) override {
    // A lock file deleted while open locks nothing that others see: when the
    // bus changed, the kept one is checked before it is used again.
    if (lock_.Open() && recheckLock_ && Vanished(lock_)) lock_.Close();
    recheckLock_ = false;
    if (!lock_.Open()) {
      lock_ = Descriptor(::open(lockFile_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
      if (!lock_.Open()) {
        error = "Sperrdatei " + lockFile_.string() + " kann nicht geöffnet werden: " + SystemReason(errno);
        return false;
      }
    }
    int result = 0;
    do {
      result = ::flock(lock_.Get(), LOCK_EX);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
      error = "Sperrdatei " + lockFile_.string() + " kann nicht gesperrt werden: " + SystemReason(errno);
      return false;
    }
    return true;
  }

  void Unlock() override { ::flock(lock_.Get(), LOCK_UN); }

  FileRead ReadBus(std::string& text, std::string& error) override {
    struct stat now {};
    const bool found = ::stat(busFile_.c_str(), &now) == 0;
    std::string head;
    if (found && bus_.Open() && busVersion_.SameFileAs(now) && ReadHead(bus_.Get(), headBytes_, head) &&
        head == busVersion_.head) {
      return FileRead::kUnchanged;
    }
    recheckLock_ = recheckJournal_ = true;
    if (!found) return Unreadable(errno, error);
    Descriptor file(::open(busFile_.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat opened {};
    if (!file.Open() || ::fstat(file.Get(), &opened) != 0) return Unreadable(errno, error);
    if (S_ISDIR(opened.st_mode)) return Unreadable(EISDIR, error);
    text.clear();
    if (!ReadToEnd(file.Get(), text)) return Unreadable(errno, error);
    Keep(std::move(file), opened, text);
    return FileRead::kRead;
  }

  bool ReplaceBus(std::string_view content, std::string& error) override {
    // Callers hold the lock, so one temporary name suffices. No fsync: the
    // file must be safe from other processes, not from a power cut, and
    // syncing would make every pin change cost milliseconds.
    Descriptor file(::open(temporaryFile_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!file.Open()) {
      error = "Busdatei: " + temporaryFile_.string() + " kann nicht angelegt werden: " + SystemReason(errno);
      return false;
    }
    struct stat written {};
    if (!WriteAll(file.Get(), content) || ::fstat(file.Get(), &written) != 0) {
      error = "Busdatei: " + temporaryFile_.string() + " kann nicht geschrieben werden: " + SystemReason(errno);
      ::unlink(temporaryFile_.c_str());
      return false;
    }
    if (::rename(temporaryFile_.c_str(), busFile_.c_str()) != 0) {
      error = "Busdatei: " + busFile_.string() + " kann nicht ersetzt werden: " + SystemReason(errno);
      ::unlink(temporaryFile_.c_str());
      return false;
    }
    // Renaming keeps the inode and the last-write time, so the version
    // written is the one the next ReadBus finds.
    Keep(std::move(file), written, content);
    return true;
  }

  // A journal deleted by hand while its handle is kept is noticed, and made
  // anew, once the bus file has changed (as removing the bus's folder does).
  bool AppendJournal(std::string_view line, std::string& error) override {
    if (journal_.Open() && recheckJournal_ && Vanished(journal_)) journal_.Close();
    recheckJournal_ = false;
    if (!journal_.Open()) {
      journal_ = Descriptor(::open(journalFile_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
    }
    if (!journal_.Open() || !WriteAll(journal_.Get(), line)) {
      error = "Journal " + journalFile_.string() + " kann nicht geschrieben werden: " + SystemReason(errno);
      return false;
    }
    return true;
  }

  bool ClearJournal(std::string& error) override {
    // Emptied in place: handles kept open in append mode go on at the new end.
    const Descriptor file(::open(journalFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!file.Open()) {
      error = "Journal " + journalFile_.string() + " kann nicht geleert werden: " + SystemReason(errno);
      return false;
    }
    return true;
  }

  FileRead ReadJournal(std::string& text, std::string& error) override {
    const Descriptor file(::open(journalFile_.c_str(), O_RDONLY | O_CLOEXEC));
    text.clear();
    if (!file.Open() && IsMissing(errno)) return FileRead::kMissing;
    if (!file.Open() || !ReadToEnd(file.Get(), text)) {
      error = "Journal " + journalFile_.string() + " kann nicht gelesen werden: " + SystemReason(errno);
      return FileRead::kFailed;
    }
    return FileRead::kRead;
  }

 private:
  FileRead Unreadable(int code, std::string& error) {
    bus_.Close();
    if (IsMissing(code)) return FileRead::kMissing;
    error = "Busdatei " + busFile_.string() + " kann nicht gelesen werden: " + SystemReason(code);
    return FileRead::kFailed;
  }

  void Keep(Descriptor file, const struct stat& status, std::string_view content) {
    bus_ = std::move(file);
    busVersion_ = Version::Of(status);
    busVersion_.head = std::string(content.substr(0, headBytes_));
  }

  std::filesystem::path busFile_;
  std::filesystem::path lockFile_;
  std::filesystem::path journalFile_;
  std::filesystem::path temporaryFile_;
  std::size_t headBytes_;
  Descriptor lock_;
  Descriptor bus_;
  Version busVersion_;
  Descriptor journal_;
  bool recheckLock_ = false;
  bool recheckJournal_ = false;
};

}  // namespace

std::filesystem::path BusFilePath() {
  const std::string explicitPath = EnvironmentValue("SIMPLEIO_SIM_BUS");
  if (!explicitPath.empty()) return explicitPath;
  // A relative XDG_STATE_HOME is invalid and is ignored.
  const std::string stateHome = EnvironmentValue("XDG_STATE_HOME");
  if (!stateHome.empty() && stateHome.front() == '/') {
    return std::filesystem::path(stateHome) / "simpleio-sim" / "bus";
  }
  const std::string home = EnvironmentValue("HOME");
  if (!home.empty()) return std::filesystem::path(home) / ".local" / "state" / "simpleio-sim" / "bus";
  return {};
}

std::unique_ptr<BusFiles> MakeBusFiles(const std::filesystem::path& busFile, std::size_t headBytes) {
  return std::make_unique<PosixBusFiles>(busFile, headBytes);
}

}  // namespace kelvo::sim
