#pragma once
// Injected faults as text, the same in the bus file and on the bus tool's
// command line: "select", "read:ADDR", "write:ADDR", "configure".
#include <optional>
#include <string>
#include <string_view>

#include "simpleio/sim/sim_chip.h"

namespace kelvo::sim {

// The fault `text` names (ADDR 0..255), or nullopt.
std::optional<Fault> ParseFault(std::string_view text);
// The text ParseFault reads back as `fault`.
std::string FaultText(const Fault& fault);

}  // namespace kelvo::sim
