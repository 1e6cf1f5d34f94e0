#pragma once
// The HID transport on real machines, over hidapi (the hidraw backend on
// Linux). One instance per process: it starts hidapi and ends it again.
#include "simpleio/hid/hid_transport.h"

namespace kelvo::hid {

class HidapiBus final : public HidBus {
 public:
  HidapiBus();
  ~HidapiBus() override;
  HidapiBus(const HidapiBus&) = delete;
  HidapiBus& operator=(const HidapiBus&) = delete;

  std::vector<HidDeviceInfo> Enumerate(std::uint16_t vendorId, std::uint16_t productId) override;
  OpenResult Open(const std::string& path) override;
};

}  // namespace kelvo::hid
