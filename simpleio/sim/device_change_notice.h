#pragma once
// Telling running windows that a simulated box was plugged in or pulled out,
// as Windows does for a real USB device (WM_DEVICECHANGE).

namespace kelvo::sim {

// After a box was added to the bus.
void AnnounceDeviceArrival();
// After a box was removed from the bus.
void AnnounceDeviceRemoval();

}  // namespace kelvo::sim
