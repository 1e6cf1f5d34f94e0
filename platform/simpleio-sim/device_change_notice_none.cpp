/*
 * Empty versions of the device notices, for systems that have none to send.
 */
#include "platform/simpleio-sim/device_change_notice.h"

namespace kelvo::sim {

void AnnounceDeviceArrival() {}
void AnnounceDeviceRemoval() {}

}  // namespace kelvo::sim
