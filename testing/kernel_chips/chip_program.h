#pragma once
// The chip programs' one loop: chips of one kind, steered line by line on
// stdin (the commands in chip_rack.h), answering on stdout. Ends at the end
// of its input, unplugging every chip.
#include "testing/kernel_chips/chip_rack.h"

namespace kelvo::kernel_chips {

int RunChipProgram(ChipFactory factory);

}  // namespace kelvo::kernel_chips
