// The hot-plug extension of our SimpleIO-UM on Linux: a udev monitor on
// hidraw, filtered to the boxes' vendor and product. Started on the first
// call and kept for the library's lifetime.
#include <memory>
#include <mutex>

#include "abi/simpleio_abi.h"
#include "simpleio/hid/device_monitor.h"

SIMPLEIO_DEVICE_CHANGE_FUNCTIONS(SIMPLEIO_DECLARE_EXPORT)

namespace {

struct Watch {
  std::mutex mutex;
  std::unique_ptr<kelvo::hid::HidrawMonitor> monitor;
  std::unique_ptr<kelvo::hid::BoxChangeFilter> filter;
};

// One watch for the library: both exports must see the same monitor, or the
// descriptor handed out would never be drained (and stay readable).
Watch& TheWatch() {
  static Watch watch;
  return watch;
}

template <typename Call>
std::int32_t OnWatch(Call call) {
  Watch& watch = TheWatch();
  const std::lock_guard<std::mutex> guard(watch.mutex);
  if (!watch.monitor) {
    watch.monitor = kelvo::hid::MakeSystemHidrawMonitor();
    watch.filter = std::make_unique<kelvo::hid::BoxChangeFilter>(*watch.monitor);
  }
  return call(*watch.filter);
}

}  // namespace

std::int32_t SIMPLEIO_CALL GetDeviceChangeHandle() {
  return OnWatch([](kelvo::hid::BoxChangeFilter& filter) { return filter.Descriptor(); });
}

std::int32_t SIMPLEIO_CALL TakeDeviceChange() {
  return OnWatch([](kelvo::hid::BoxChangeFilter& filter) -> std::int32_t {
    switch (filter.TakeChange()) {
      case kelvo::DeviceChange::kArrived:
        return SIMPLEIO_DEVICE_ARRIVED;
      case kelvo::DeviceChange::kRemoved:
        return SIMPLEIO_DEVICE_REMOVED;
      case kelvo::DeviceChange::kNone:
        break;
    }
    return SIMPLEIO_NO_DEVICE_CHANGE;
  });
}
