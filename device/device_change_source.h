#pragma once
// An access library's announcement that a box arrived or was removed: a
// descriptor that becomes readable on such a change, and the change itself,
// taken once. Only some libraries offer it (ours on Linux); a window without
// it rescans only when asked to.
#include <cstdint>

namespace kelvo {

enum class DeviceChange { kNone, kArrived, kRemoved };

class DeviceChangeSource {
 public:
  virtual ~DeviceChangeSource() = default;
  // A descriptor to poll for reading; negative when the library cannot watch.
  virtual int Descriptor() = 0;
  // The change since the last call, cleared by this call; kNone when the
  // descriptor woke for something that did not change the set of boxes.
  virtual DeviceChange TakeChange() = 0;
};

}  // namespace kelvo
