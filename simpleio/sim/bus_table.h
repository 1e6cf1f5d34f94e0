#pragma once
// The bus as a table for people: per box its index, its serial, its alias as the
// program shows it (the trimmed alias, or "ungültiger Alias" for a record
// that does not validate, with the injected read faults in effect), what
// pins 3 and 4 read, its configuration and its injected faults.
#include <string>

#include "simpleio/sim/sim_bus.h"

namespace kelvo::sim {

// One header line and one line per box, each ending in '\n', and a note
// when a pin value is forced (marked '*'); UTF-8.
std::string FormatBusTable(const SimBus& bus);

}  // namespace kelvo::sim
