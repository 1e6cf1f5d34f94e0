// The hidraw monitor over libudev: kernel-and-udev events of the hidraw
// subsystem, each node's HID device telling the vendor and product. The HID
// device is above every hidraw node; a USB device is above real boxes only,
// not above a HID device that user space created (uhid).
#include <libudev.h>

#include <string_view>

#include "device/simple_io.h"
#include "simpleio/hid/device_monitor.h"

namespace kelvo::hid {
namespace {

HidrawEvent EventOf(udev_device* node) {
  HidrawEvent event;
  const char* action = udev_device_get_action(node);
  const std::string_view what = action != nullptr ? action : "";
  event.action = what == "add"      ? HidrawEvent::Action::kAdded
                 : what == "remove" ? HidrawEvent::Action::kRemoved
                                    : HidrawEvent::Action::kOther;
  if (const char* path = udev_device_get_devpath(node)) event.devicePath = path;
  // The parent belongs to the node and is freed with it.
  udev_device* hid = udev_device_get_parent_with_subsystem_devtype(node, "hid", nullptr);
  const char* hidId = hid != nullptr ? udev_device_get_property_value(hid, "HID_ID") : nullptr;
  if (const std::optional<HidIds> ids = ParseHidId(hidId != nullptr ? hidId : "")) {
    event.vendorId = ids->vendorId;
    event.productId = ids->productId;
  }
  return event;
}

class UdevHidrawMonitor final : public HidrawMonitor {
 public:
  UdevHidrawMonitor() : udev_(udev_new()) {
    if (udev_ == nullptr) return;
    monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    if (monitor_ == nullptr) return;
    if (udev_monitor_filter_add_match_subsystem_devtype(monitor_, "hidraw", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor_) < 0) {
      monitor_ = udev_monitor_unref(monitor_);
    }
  }
  ~UdevHidrawMonitor() override {
    if (monitor_ != nullptr) udev_monitor_unref(monitor_);
    if (udev_ != nullptr) udev_unref(udev_);
  }
  UdevHidrawMonitor(const UdevHidrawMonitor&) = delete;
  UdevHidrawMonitor& operator=(const UdevHidrawMonitor&) = delete;

  int Descriptor() override { return monitor_ != nullptr ? udev_monitor_get_fd(monitor_) : -1; }

  // The monitor's socket does not block: receiving returns nullptr once
  // nothing waits.
  std::vector<HidrawEvent> Drain() override {
    std::vector<HidrawEvent> events;
    if (monitor_ == nullptr) return events;
    while (udev_device* node = udev_monitor_receive_device(monitor_)) {
      events.push_back(EventOf(node));
      udev_device_unref(node);
    }
    return events;
  }

  std::vector<std::string> PresentBoxes() override {
    std::vector<std::string> boxes;
    if (udev_ == nullptr) return boxes;
    udev_enumerate* listing = udev_enumerate_new(udev_);
    if (listing == nullptr) return boxes;
    udev_enumerate_add_match_subsystem(listing, "hidraw");
    udev_enumerate_scan_devices(listing);
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(listing)) {
      udev_device* node = udev_device_new_from_syspath(udev_, udev_list_entry_get_name(entry));
      if (node == nullptr) continue;
      const HidrawEvent seen = EventOf(node);
      if (seen.vendorId == kKelvoVendorId && seen.productId == kKelvoProductId) {
        boxes.push_back(seen.devicePath);
      }
      udev_device_unref(node);
    }
    udev_enumerate_unref(listing);
    return boxes;
  }

 private:
  udev* udev_ = nullptr;
  udev_monitor* monitor_ = nullptr;
};

}  // namespace

std::unique_ptr<HidrawMonitor> MakeSystemHidrawMonitor() {
  return std::make_unique<UdevHidrawMonitor>();
}

}  // namespace kelvo::hid
