#pragma once
// One emulated MCP2200 behind a /dev/uhid device, so that the kernel's
// hidraw driver, udev and hidapi see a box: a HID device without a USB
// device above it.
#include <cstdint>
#include <string>
#include <vector>

#include "testing/kernel_chips/kernel_chip.h"

namespace kelvo::uhid {

using kernel_chips::ChipIdentity;
struct Event;

class UhidChip : public kernel_chips::KernelChip {
 public:
  explicit UhidChip(ChipIdentity identity);
  ~UhidChip() override;

  int Descriptor() const override { return fd_; }
  // Takes every event the kernel has for this chip; output reports go to
  // the model and queue their replies.
  void Serve(std::uint64_t nowUs) override;

 private:
  // Creates the HID device and waits for its hidraw node.
  std::string Connect() override;
  // Destroys the HID device.
  void Disconnect() override;
  bool SendInput(const std::vector<std::uint8_t>& bytes) override;
  void TakeOutput(const std::uint8_t* data, std::size_t size, std::uint64_t nowUs);
  void RefuseReportRequest(const Event& event);
  std::string FindNode() const;

  std::string phys_;
  int fd_ = -1;
};

}  // namespace kelvo::uhid
