/*
 * Parses a HID device's HID_ID text into its vendor and product IDs. Also turns the monitor's
 * drained hidraw events into one arrival, removal or nothing. BoxChangeFilter keeps the device
 * paths of our boxes in boxes_, seeded from PresentBoxes at construction and updated on each
 * TakeChange, because a removed node no longer carries its IDs.
 */
#include <charconv>

#include "device/simple_io.h"
#include "simpleio/hid/device_monitor.h"

namespace kelvo::hid {
namespace {

// Exactly `digits` hex digits.
std::optional<int> HexField(std::string_view text, std::size_t digits) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, 16);
  // A base-16 parse: a wrong length, no digits, a value too large for int or any trailing
  // character gives nullopt.
  if (text.size() != digits || error != std::errc{} || stop != end) return std::nullopt;
  return value;
}

}  // namespace

std::optional<HidIds> ParseHidId(std::string_view hidId) {
  constexpr std::size_t kBusDigits = 4;
  constexpr std::size_t kIdDigits = 8;
  // The text must be 22 characters long, as in "0003:000004D8:000000DF", with colons at positions
  // 4 and 13.
  if (hidId.size() != kBusDigits + 1 + kIdDigits + 1 + kIdDigits) return std::nullopt;
  if (hidId[kBusDigits] != ':' || hidId[kBusDigits + 1 + kIdDigits] != ':') return std::nullopt;
  const auto bus = HexField(hidId.substr(0, kBusDigits), kBusDigits);
  const auto vendor = HexField(hidId.substr(kBusDigits + 1, kIdDigits), kIdDigits);
  const auto product = HexField(hidId.substr(kBusDigits + 2 + kIdDigits), kIdDigits);
  // IDs are 16 bits wide; the field only has room for more.
  if (!bus || !vendor || !product || *vendor > 0xFFFF || *product > 0xFFFF) return std::nullopt;
  return HidIds{*vendor, *product};
}

BoxChangeFilter::BoxChangeFilter(HidrawMonitor& monitor) : monitor_(monitor) {
  for (std::string& path : monitor_.PresentBoxes()) boxes_.insert(std::move(path));
}

DeviceChange BoxChangeFilter::TakeChange() {
  bool arrived = false;
  bool removed = false;
  for (const HidrawEvent& event : monitor_.Drain()) {
    const bool ours = event.vendorId == kKelvoVendorId && event.productId == kKelvoProductId;
    if (event.action == HidrawEvent::Action::kAdded && ours) {
      // insert is evaluated before ||, so the path is recorded even after arrived is set; a
      // repeated add of a known path does not count as an arrival.
      arrived = boxes_.insert(event.devicePath).second || arrived;
    } else if (event.action == HidrawEvent::Action::kRemoved) {
      // Removals are matched by path alone; a path never recorded, such as another device's node,
      // is ignored.
      removed = boxes_.erase(event.devicePath) > 0 || removed;
    }
  }
  if (arrived) return DeviceChange::kArrived;
  return removed ? DeviceChange::kRemoved : DeviceChange::kNone;
}

}  // namespace kelvo::hid
