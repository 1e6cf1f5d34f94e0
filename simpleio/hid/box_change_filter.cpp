#include "device/simple_io.h"
#include "simpleio/hid/device_monitor.h"

namespace kelvo::hid {

BoxChangeFilter::BoxChangeFilter(HidrawMonitor& monitor) : monitor_(monitor) {
  for (std::string& path : monitor_.PresentBoxes()) boxes_.insert(std::move(path));
}

DeviceChange BoxChangeFilter::TakeChange() {
  bool arrived = false;
  bool removed = false;
  for (const HidrawEvent& event : monitor_.Drain()) {
    const bool ours = event.vendorId == kKelvoVendorId && event.productId == kKelvoProductId;
    if (event.action == HidrawEvent::Action::kAdded && ours) {
      arrived = boxes_.insert(event.devicePath).second || arrived;
    } else if (event.action == HidrawEvent::Action::kRemoved) {
      removed = boxes_.erase(event.devicePath) > 0 || removed;
    }
  }
  if (arrived) return DeviceChange::kArrived;
  return removed ? DeviceChange::kRemoved : DeviceChange::kNone;
}

}  // namespace kelvo::hid
