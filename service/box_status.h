#pragma once
// What the service knows of one box, and what it announces when that
// changes. Plain data, copied freely between the device thread and the
// network threads.
#include <cstdint>
#include <string>
#include <vector>

#include "device/simple_io.h"

namespace kelvo::service {

// By the command line's state rule: on only when pin 3 reads 1 and pin 4
// reads 0. Unknown before the first good read, and after three failed reads
// in a row (selection or pin read failed).
enum class PowerState { kOn, kOff, kUnknown };

struct BoxStatus {
  DeviceIndex index = -1;     // device index at the last scan
  std::string id;             // the library's stable identity (UTF-8); empty without one
  std::u16string alias;       // trimmed alias when the record is valid, else empty
  bool valid = false;         // the alias record validates
  PowerState state = PowerState::kUnknown;
  bool connected = true;      // false once a scan no longer finds it, until the next drops it
  bool resetting = false;     // off, 5000 ms, on is under way, held by the service
  std::int64_t lastChangedMs = 0;  // Unix time in ms of the last change of `state`; 0 = none seen
};

enum class BoxEventKind {
  kArrived,       // a scan found a box it did not know
  kRemoved,       // a scan no longer finds it: connected is now false
  kDropped,       // gone for a whole scan: no longer listed
  kStateChanged,  // state differs from the last one announced, whoever switched it
  kAliasChanged,  // alias or valid differs (our write, or another program's seen at a scan)
  kResetChanged,  // resetting turned true or false
};

struct BoxEvent {
  BoxEventKind kind;
  BoxStatus box;  // the box after the change
};

// Called on the device thread, in the order the changes were seen, once
// BoxControl::List and Find show the change. Must not block and must not
// call back into BoxControl, but for List and Find (they read the list the
// device thread last published).
class BoxListener {
 public:
  virtual ~BoxListener() = default;
  virtual void OnBoxEvent(const BoxEvent& event) = 0;
};

}  // namespace kelvo::service
