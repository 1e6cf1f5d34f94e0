#include <fcntl.h>
#include <sys/file.h>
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

std::string SystemReason() { return std::strerror(errno); }

class FlockLock final : public FileLock {
 public:
  explicit FlockLock(int descriptor) : descriptor_(descriptor) {}
  ~FlockLock() override { ::close(descriptor_); }  // closing releases the lock
  FlockLock(const FlockLock&) = delete;
  FlockLock& operator=(const FlockLock&) = delete;

 private:
  int descriptor_;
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

std::unique_ptr<FileLock> LockExclusively(const std::filesystem::path& lockFile, std::string& error) {
  const int descriptor = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (descriptor < 0) {
    error = "Sperrdatei " + lockFile.string() + " kann nicht geöffnet werden: " + SystemReason();
    return nullptr;
  }
  int result = 0;
  do {
    result = ::flock(descriptor, LOCK_EX);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    error = "Sperrdatei " + lockFile.string() + " kann nicht gesperrt werden: " + SystemReason();
    ::close(descriptor);
    return nullptr;
  }
  return std::make_unique<FlockLock>(descriptor);
}

bool ReplaceFileContent(const std::filesystem::path& target, std::string_view content,
                        std::string& error) {
  // Callers hold the bus lock, so one temporary name per target suffices.
  // No fsync: the file must be safe from other processes, not from a power
  // cut, and syncing would make every pin change cost milliseconds.
  std::filesystem::path temporary = target;
  temporary += ".tmp";
  const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (descriptor < 0) {
    error = temporary.string() + " kann nicht angelegt werden: " + SystemReason();
    return false;
  }
  const bool written = WriteAll(descriptor, content);
  const std::string writeReason = written ? "" : SystemReason();
  if (::close(descriptor) != 0 || !written) {
    error = temporary.string() + " kann nicht geschrieben werden: " +
            (written ? SystemReason() : writeReason);
    ::unlink(temporary.c_str());
    return false;
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    error = target.string() + " kann nicht ersetzt werden: " + SystemReason();
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace kelvo::sim
