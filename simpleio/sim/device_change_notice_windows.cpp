#include <windows.h>

#include "simpleio/sim/device_change_notice.h"

namespace kelvo::sim {
namespace {

// The codes of WM_DEVICECHANGE and the header every notice carries, as
// dbt.h defines them; declared here so that nothing else of dbt.h is needed.
constexpr WPARAM kDeviceArrival = 0x8000;         // DBT_DEVICEARRIVAL
constexpr WPARAM kDeviceRemoveComplete = 0x8004;  // DBT_DEVICEREMOVECOMPLETE
constexpr DWORD kDeviceInterfaceType = 5;         // DBT_DEVTYP_DEVICEINTERFACE

struct DeviceBroadcastHeader {  // DEV_BROADCAST_HDR
  DWORD size;
  DWORD deviceType;
  DWORD reserved;
};

// The system refuses a posted notice with these codes: it has to be sent.
// A window that hangs is given up on after two seconds, so the tool never
// blocks on it.
void Broadcast(WPARAM event) {
  DeviceBroadcastHeader header{sizeof(DeviceBroadcastHeader), kDeviceInterfaceType, 0};
  DWORD_PTR unusedResult = 0;
  SendMessageTimeoutW(HWND_BROADCAST, WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(&header),
                      SMTO_ABORTIFHUNG, 2000, &unusedResult);
}

}  // namespace

void AnnounceDeviceArrival() { Broadcast(kDeviceArrival); }
void AnnounceDeviceRemoval() { Broadcast(kDeviceRemoveComplete); }

}  // namespace kelvo::sim
