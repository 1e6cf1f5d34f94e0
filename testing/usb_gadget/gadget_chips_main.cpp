// kelvo-gadget-chips: MCP2200 chips as USB devices (configfs gadgets on
// dummy_hcd), steered line by line on stdin (commands in
// testing/kernel_chips/chip_rack.h), answering on stdout. Ends at the end
// of its input, unplugging and removing every chip.
#include <memory>

#include "testing/kernel_chips/chip_program.h"
#include "testing/usb_gadget/gadget_chip.h"

int main() {
  return kelvo::kernel_chips::RunChipProgram([](kelvo::kernel_chips::ChipIdentity identity) {
    return std::make_unique<kelvo::usb_gadget::GadgetChip>(std::move(identity));
  });
}
