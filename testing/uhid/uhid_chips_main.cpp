// kelvo-uhid-chips: MCP2200 chips at /dev/uhid, steered line by line on
// stdin (commands in testing/kernel_chips/chip_rack.h), answering on
// stdout. Ends at the end of its input, unplugging every chip.
#include <memory>

#include "testing/kernel_chips/chip_program.h"
#include "testing/uhid/uhid_chip.h"

int main() {
  return kelvo::kernel_chips::RunChipProgram([](kelvo::kernel_chips::ChipIdentity identity) {
    return std::make_unique<kelvo::uhid::UhidChip>(std::move(identity));
  });
}
