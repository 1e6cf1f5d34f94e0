/*
 * Each AddBox variant builds an AliasRecord and passes it to PlugIn. PlugIn gives the chip the
 * next id and its serial, copies the record's bytes into the EEPROM from kAliasTextFirstAddress,
 * and appends the chip. FindChip finds a chip by id with a linear search.
 */
#include "simpleio/sim/sim_bus.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "device/alias_record.h"

namespace kelvo::sim {
namespace {

SimChip& PlugIn(SimBus& bus, const AliasRecord& record) {
  SimChip chip;
  // Post-increment: with nextId 3, the chip gets id 3 and the bus moves to 4.
  chip.id = bus.nextId++;
  chip.serial = SerialForChip(chip.id);
  const auto bytes = record.Bytes();
  std::copy(bytes.begin(), bytes.end(),
            chip.eeprom.begin() + kAliasTextFirstAddress);
  bus.chips.push_back(chip);
  // A reference into the vector, valid only until the next push_back or erase on `chips`.
  return bus.chips.back();
}

}  // namespace

std::string SerialForChip(std::uint64_t id) {
  char text[32];
  // %06llu pads to at least six digits, and longer ids simply grow: 7 gives "SIM-000007", 1234567
  // gives "SIM-1234567". 32 bytes hold even the largest 20-digit id.
  std::snprintf(text, sizeof text, "SIM-%06llu", static_cast<unsigned long long>(id));
  return text;
}

SimChip& AddBox(SimBus& bus, std::u16string_view alias) {
  return PlugIn(bus, AliasRecord::FromStoredText(alias));
}

SimChip& AddBoxWithInvalidRecord(SimBus& bus) {
  AliasRecord record = AliasRecord::FromStoredText(u"ungültig");
  // Overwrites the high checksum byte with the marker, so the record no longer validates.
  record.checksumHigh = static_cast<std::uint8_t>(kAliasInvalidMarker);
  return PlugIn(bus, record);
}

SimChip& AddBoxWithEmptyRecord(SimBus& bus) { return PlugIn(bus, AliasRecord{}); }

const SimChip* FindChip(const SimBus& bus, std::uint64_t id) {
  const auto found = std::find_if(bus.chips.begin(), bus.chips.end(),
                                  [id](const SimChip& chip) { return chip.id == id; });
  return found == bus.chips.end() ? nullptr : &*found;
}

SimChip* FindChip(SimBus& bus, std::uint64_t id) {
  // The const overload does the search. The const_cast only removes the const that as_const added,
  // because `bus` is mutable here.
  return const_cast<SimChip*>(FindChip(std::as_const(bus), id));
}

}  // namespace kelvo::sim
