/*
 * Watches the bus file's folder with Linux inotify and tells, on request, whether any pending
 * event named the bus file. The constructor sets up a non-blocking descriptor that watches the
 * folder for files renamed into it, created, deleted or closed after writing. The caller waits on
 * Descriptor() and then calls DrainTouchedBusFile to empty the queue. An empty path, or a failure
 * to create the descriptor or the watch, leaves the descriptor at -1; draining then returns false
 * at once.
 */
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "simpleio/sim/bus_folder_watch.h"

namespace kelvo::sim {
namespace {

// The store writes a temporary file and renames it over the bus file.
constexpr std::uint32_t kBusFileEvents = IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_CLOSE_WRITE;

}  // namespace

BusFolderWatch::BusFolderWatch(const std::filesystem::path& busFile)
    : fileName_(busFile.filename()) {
  if (busFile.empty()) return;
  // A bare file name has an empty parent, so the working folder "." is watched instead.
  const std::filesystem::path folder = busFile.parent_path().empty() ? "." : busFile.parent_path();
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  descriptor_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (descriptor_ < 0) return;
  if (inotify_add_watch(descriptor_, folder.c_str(), kBusFileEvents) < 0) {
    ::close(descriptor_);
    descriptor_ = -1;
  }
}

BusFolderWatch::~BusFolderWatch() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

bool BusFolderWatch::DrainTouchedBusFile() {
  if (descriptor_ < 0) return false;
  bool touched = false;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t length = ::read(descriptor_, buffer, sizeof buffer);
    if (length < 0 && errno == EINTR) continue;
    // On the non-blocking descriptor, an empty queue makes read fail, which ends the loop.
    if (length <= 0) break;
    for (ssize_t at = 0; at < length;) {
      inotify_event event{};
      std::memcpy(&event, buffer + at, sizeof event);
      const char* name = buffer + at + sizeof(inotify_event);
      if (event.len > 0 && fileName_ == name) touched = true;
      // An overflowed queue has lost events, so it counts as a touch and makes the caller look
      // again.
      if ((event.mask & IN_Q_OVERFLOW) != 0) touched = true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
    }
  }
  return touched;
}

}  // namespace kelvo::sim
