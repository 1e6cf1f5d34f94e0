#include "simpleio/hid/node_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

namespace kelvo::hid {
namespace {

using Clock = std::chrono::steady_clock;

// How often a waiter looks again: a transaction takes a few milliseconds,
// so the wait costs at most about one more.
constexpr auto kRetry = std::chrono::milliseconds(1);

// The queue's places are bytes of the node, far beyond anything a device
// node reads (locks do not touch the data). A place is taken from the ring
// after the last one taken, so the taken places stand together in arrival
// order; a waiter waits for the places in the half of the ring before its
// own. The ring is far larger than the number of processes that ever wait
// for one box at once.
constexpr off_t kQueueStart = 1 << 20;
constexpr int kPlaces = 1024;
constexpr int kPlacesBefore = kPlaces / 2 - 1;
// Two processes that pick the same free place in the same moment: the loser
// looks again, a bounded number of times.
constexpr int kMostEnqueueTries = 64;

struct flock Range(short type, int first, int count) {
  struct flock range{};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = kQueueStart + first;
  range.l_len = count;
  return range;
}

bool LockPlace(int fd, int place) {
  struct flock range = Range(F_WRLCK, place, 1);
  return fcntl(fd, F_OFD_SETLK, &range) == 0;
}

void UnlockPlace(int fd, int place) {
  struct flock range = Range(F_UNLCK, place, 1);
  fcntl(fd, F_OFD_SETLK, &range);
}

// The places in [first, first + count) that other open files hold, in
// order. A test for a lock reports one conflicting lock at a time, so the
// range is split around each one found.
void CollectTaken(int fd, int first, int count, std::vector<int>& taken) {
  if (count <= 0) return;
  struct flock probe = Range(F_WRLCK, first, count);
  if (fcntl(fd, F_OFD_GETLK, &probe) != 0 || probe.l_type == F_UNLCK) return;
  const off_t start = std::max<off_t>(probe.l_start - kQueueStart, first);
  const off_t end = probe.l_len == 0 ? first + count
                                     : std::min<off_t>(probe.l_start + probe.l_len - kQueueStart, first + count);
  CollectTaken(fd, first, static_cast<int>(start - first), taken);
  for (off_t place = start; place < end; ++place) taken.push_back(static_cast<int>(place));
  CollectTaken(fd, static_cast<int>(end), static_cast<int>(first + count - end), taken);
}

std::vector<int> TakenPlaces(int fd, int first, int count) {
  std::vector<int> taken;
  CollectTaken(fd, first, count, taken);
  return taken;
}

// The place after the last one taken: the taken places stand together on
// the ring, so the last one is the one before the widest gap.
int NextFreePlace(const std::vector<int>& taken) {
  if (taken.empty()) return 0;
  int last = taken.back();
  int widest = 0;
  for (std::size_t i = 0; i < taken.size(); ++i) {
    const int after = taken[(i + 1) % taken.size()];
    const int gap = taken.size() == 1 ? kPlaces : (after - taken[i] + kPlaces) % kPlaces;
    if (gap > widest) {
      widest = gap;
      last = taken[i];
    }
  }
  return (last + 1) % kPlaces;
}

// How many places before `place` (in the half of the ring before it) others
// hold: the waiters and the holder ahead of it.
std::size_t PlacesAhead(int fd, int place) {
  const int first = place - kPlacesBefore;
  if (first >= 0) return TakenPlaces(fd, first, kPlacesBefore).size();
  return TakenPlaces(fd, first + kPlaces, -first).size() + TakenPlaces(fd, 0, place).size();
}

// Read and write where the user may: a lock that excludes others needs a
// descriptor that may write; flock alone works on one that only reads.
// Opening a hidraw node reads and writes nothing by itself.
int OpenForLock(const std::string& nodePath) {
  const int fd = open(nodePath.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
  return fd >= 0 ? fd : open(nodePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}

}  // namespace

NodeLock::NodeLock(const std::string& nodePath) : fd_(OpenForLock(nodePath)) {}

NodeLock::~NodeLock() {
  if (fd_ >= 0) close(fd_);
}

bool NodeLock::Take(int timeoutMs) {
  if (fd_ < 0) return false;
  if (!Enqueue()) return TakeFlock(timeoutMs);
  return AwaitTurn(timeoutMs);
}

bool NodeLock::Enqueue() {
  if (fd_ < 0 || place_ >= 0) return place_ >= 0;
  for (int attempt = 0; attempt < kMostEnqueueTries; ++attempt) {
    const int next = NextFreePlace(TakenPlaces(fd_, 0, kPlaces));
    if (LockPlace(fd_, next)) {
      place_ = next;
      return true;
    }
    // Another process took that place first; anything else means the
    // system offers no such locks here.
    if (errno != EAGAIN && errno != EACCES && errno != EINTR) return false;
  }
  return false;
}

// The deadline starts anew each time a place ahead is given up: a long
// queue of short holds is progress, one hold that does not end is not.
bool NodeLock::AwaitTurn(int timeoutMs) {
  if (place_ < 0) return TakeFlock(timeoutMs);
  const auto patience = std::chrono::milliseconds(timeoutMs);
  auto deadline = Clock::now() + patience;
  std::size_t fewestAhead = PlacesAhead(fd_, place_);
  while (fewestAhead > 0) {
    if (Clock::now() >= deadline) {
      LeaveQueue();
      return false;
    }
    std::this_thread::sleep_for(kRetry);
    const std::size_t ahead = PlacesAhead(fd_, place_);
    if (ahead < fewestAhead) {
      fewestAhead = ahead;
      deadline = Clock::now() + patience;
    }
  }
  // First in the queue: the hold is free unless a process of an earlier
  // release, which does not queue, holds it.
  if (TakeFlock(timeoutMs)) return true;
  LeaveQueue();
  return false;
}

bool NodeLock::TakeFlock(int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kRetry);
  }
  return true;
}

void NodeLock::Give() {
  if (fd_ < 0) return;
  flock(fd_, LOCK_UN);
  LeaveQueue();
}

void NodeLock::LeaveQueue() {
  if (place_ < 0) return;
  UnlockPlace(fd_, place_);
  place_ = -1;
}

}  // namespace kelvo::hid
