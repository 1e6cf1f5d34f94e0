#pragma once
// Telling running programs that a simulated box was plugged in or pulled
// out, as the system does for a real USB device. Where the system has no
// such notice (Linux), these do nothing: windows there rescan on their own.

namespace kelvo::sim {

// After a box was added to the bus.
void AnnounceDeviceArrival();
// After a box was removed from the bus.
void AnnounceDeviceRemoval();

}  // namespace kelvo::sim
