#pragma once
// One emulated MCP2200 as a USB device: a composite configfs gadget (a
// CDC-ACM function, then the HID function with the chip's report
// descriptor, so the HID interface is number 2 as on the chip) with its
// vendor and product IDs and its serial, manufacturer and product strings,
// bound to a dummy_hcd controller of its own. The host side sees a USB
// device with a ttyACM sibling and a hidraw node through usbhid; the chip
// takes the reports on the gadget's /dev/hidgN. Plugging binds the gadget,
// unplugging unbinds it; the chip keeps its controller, so a replugged
// chip comes back at the same port path. One chip program at a time: its
// first chip takes apart the gadgets that a killed one left behind.
#include <cstdint>
#include <string>
#include <vector>

#include "testing/kernel_chips/kernel_chip.h"

namespace kelvo::usb_gadget {

using kernel_chips::ChipIdentity;

class GadgetChip : public kernel_chips::KernelChip {
 public:
  explicit GadgetChip(ChipIdentity identity);
  ~GadgetChip() override;

  int Descriptor() const override { return fd_; }
  // Reads every output report waiting on /dev/hidgN.
  void Serve(std::uint64_t nowUs) override;

 private:
  std::string Connect() override;
  void Disconnect() override;
  bool SendInput(const std::vector<std::uint8_t>& bytes) override;
  // Makes the gadget in configfs once; an error text, or empty.
  std::string Build();
  void Remove();
  std::string FindHidraw() const;
  std::string GadgetNode() const;

  std::string folder_;      // the gadget in configfs
  std::string controller_;  // the dummy_hcd controller it binds to (dummy_udc.N)
  int fd_ = -1;
};

}  // namespace kelvo::usb_gadget
