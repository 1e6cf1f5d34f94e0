#pragma once
// What the system says about hidraw nodes coming and going, and which of
// those changes concern our boxes. The system's side (a libudev monitor) is
// one implementation; tests give a fake one.
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "device/device_change_source.h"

namespace kelvo::hid {

struct HidrawEvent {
  enum class Action { kAdded, kRemoved, kOther };
  Action action = Action::kOther;
  std::string devicePath;  // the node's place in the device tree, stable while it exists
  // The IDs of the HID device above the node; nullopt where the system
  // could not tell (a removed node's parent is gone).
  std::optional<int> vendorId;
  std::optional<int> productId;
};

struct HidIds {
  int vendorId = 0;
  int productId = 0;
};
// The vendor and product of a HID device's HID_ID property, "BBBB:VVVVVVVV:PPPPPPPP"
// in hex (bus, vendor, product); nullopt for any other text.
std::optional<HidIds> ParseHidId(std::string_view hidId);

class HidrawMonitor {
 public:
  virtual ~HidrawMonitor() = default;
  // Readable when events wait; negative when the system cannot monitor.
  virtual int Descriptor() = 0;
  // Every waiting event, without blocking.
  virtual std::vector<HidrawEvent> Drain() = 0;
  // The device paths of our boxes present now (vendor 04d8, product 00df).
  virtual std::vector<std::string> PresentBoxes() = 0;
};

// Turns the monitor's events into arrivals and removals of our boxes: an
// added node of 04d8:00df arrives; a removed node counts only if it was one
// of ours (the system no longer says whose it was).
class BoxChangeFilter {
 public:
  explicit BoxChangeFilter(HidrawMonitor& monitor);

  int Descriptor() { return monitor_.Descriptor(); }
  // kArrived if any box arrived (also when another left), kRemoved if one
  // left, else kNone.
  DeviceChange TakeChange();

 private:
  HidrawMonitor& monitor_;
  std::set<std::string> boxes_;
};

// The system's monitor (libudev on hidraw); nullptr where there is none.
std::unique_ptr<HidrawMonitor> MakeSystemHidrawMonitor();

}  // namespace kelvo::hid
