#pragma once
// WM_DEVICECHANGE's event codes as the toolkit's kinds of device change.
// Kept free of <windows.h> so that the build machine tests it.
#include <cstdint>

#include "toolkit/input_event.h"

namespace kelvo::toolkit::win32 {

inline constexpr std::uint32_t kDeviceArrival = 0x8000;         // DBT_DEVICEARRIVAL
inline constexpr std::uint32_t kDeviceRemoveComplete = 0x8004;  // DBT_DEVICEREMOVECOMPLETE

// Only a device that has arrived and one whose removal is complete count;
// queries, pending removals and configuration changes are other changes.
constexpr DeviceChangeKind DeviceChangeKindOf(std::uint32_t eventCode) {
  switch (eventCode) {
    case kDeviceArrival:
      return DeviceChangeKind::kArrived;
    case kDeviceRemoveComplete:
      return DeviceChangeKind::kRemoved;
    default:
      return DeviceChangeKind::kOther;
  }
}

}  // namespace kelvo::toolkit::win32
