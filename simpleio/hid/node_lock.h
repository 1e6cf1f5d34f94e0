#pragma once
// The hold of one box between processes on Linux, on the box's hidraw node
// itself: every process that may use a box can open its node, a lock file
// elsewhere would need a folder that every user may write, and the kernel
// ends every lock with the process however it ends.
//
// Waiters are served in turn. A process that uses a box back to back would
// otherwise win every time: it asks again within microseconds of letting
// go, long before a waiter that polls notices the gap. So each waiter first
// takes a place in a queue on the node (a one-byte open-file-description
// lock in a ring of places, each new place after the last one taken) and
// takes the hold itself (flock on the node, as every earlier release of the
// library takes it) only once no place before its own is taken. A process
// that ends gives up its place with its locks.
#include <string>

namespace kelvo::hid {

class NodeLock {
 public:
  explicit NodeLock(const std::string& nodePath);
  ~NodeLock();
  NodeLock(const NodeLock&) = delete;
  NodeLock& operator=(const NodeLock&) = delete;

  // True once held. False when the device did not change hands for
  // `timeoutMs` while this process waited (one holder kept it all that
  // time), or when the node could not be opened for the lock.
  bool Take(int timeoutMs);
  void Give();

  // Take in its two steps, so that a waiter can tell others that it queued.
  // Enqueue takes the place in the queue (false when none can be taken:
  // Take then waits without one, as earlier releases did); AwaitTurn waits
  // for the place's turn and takes the hold.
  bool Enqueue();
  bool AwaitTurn(int timeoutMs);

 private:
  bool TakeFlock(int timeoutMs);
  void LeaveQueue();

  int fd_;
  int place_ = -1;  // the place held in the queue, -1 for none
};

}  // namespace kelvo::hid
