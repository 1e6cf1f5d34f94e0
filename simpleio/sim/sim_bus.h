#pragma once
// The simulated USB bus: the chips plugged in now, in plug-in order (which is
// the order a fresh enumeration numbers them), and the bookkeeping that must
// outlive any one process. Plain data, no I/O.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "simpleio/sim/sim_chip.h"

namespace kelvo::sim {

struct SimBus {
  std::vector<SimChip> chips;
  std::uint64_t nextId = 1;       // id of the next chip plugged in; ids are never reused
  std::uint64_t resetTimeMs = 0;  // clock time of the last reset; journal times count from it
  // Counts the stores of the bus file, so that a process can tell that the
  // file changed since it last read it (0: a file that has none).
  std::uint64_t generation = 0;
  bool operator==(const SimBus&) const = default;
};

// The serial number a box plugged in as chip `id` gets: "SIM-" and the id in
// at least six digits ("SIM-000001"). Ids are never reused on a bus, so
// neither are serials; a bus file written before serials existed gives its
// boxes these same serials when it is read.
std::string SerialForChip(std::uint64_t id);

// Each plugs a new box in behind the others, configured as a box needs, both
// switch pins low, with the next id and that id's serial, and returns it
// (the reference lasts until the next change of `bus.chips`). Its alias
// record holds:
// `alias` exactly as stored text (low byte of each of its first 20 units,
// zero-filled, correct checksum);
SimChip& AddBox(SimBus& bus, std::u16string_view alias);
// a record that does not validate (the invalidation marker over a checksum);
SimChip& AddBoxWithInvalidRecord(SimBus& bus);
// 22 zero bytes, as a chip that was never written.
SimChip& AddBoxWithEmptyRecord(SimBus& bus);

// The chip with this id, or nullptr when it is no longer on the bus.
const SimChip* FindChip(const SimBus& bus, std::uint64_t id);
SimChip* FindChip(SimBus& bus, std::uint64_t id);

}  // namespace kelvo::sim
