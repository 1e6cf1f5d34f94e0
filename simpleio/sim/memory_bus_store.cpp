/*
 * Each operation first returns `failure` when that text is set. Otherwise it acts directly on
 * `bus` and `journal`, with no lock, no file and no generation counting.
 */
#include "simpleio/sim/bus_store.h"

namespace kelvo::sim {

StoreStatus MemoryBusStore::Read(const std::function<void(const SimBus&)>& inspect) {
  if (!failure.empty()) return {failure};
  inspect(bus);
  return {};
}

StoreStatus MemoryBusStore::Modify(const std::function<bool(SimBus&)>& change) {
  if (!failure.empty()) return {failure};
  SimBus changed = bus;
  // The copy is kept only when the change returns true, so a refused change leaves `bus` as it
  // was.
  if (change(changed)) bus = std::move(changed);
  return {};
}

StoreStatus MemoryBusStore::Reset(std::uint64_t resetTimeMs) {
  if (!failure.empty()) return {failure};
  SimBus fresh;
  // Only nextId and the reset time carry over. Chips, faults and generation go back to their
  // defaults.
  fresh.nextId = bus.nextId;
  fresh.resetTimeMs = resetTimeMs;
  bus = std::move(fresh);
  journal.clear();
  return {};
}

StoreStatus MemoryBusStore::AppendJournal(std::string_view line) {
  if (!failure.empty()) return {failure};
  journal.emplace_back(line);
  return {};
}

StoreStatus MemoryBusStore::ReadJournal(std::vector<std::string>& lines) {
  if (!failure.empty()) return {failure};
  lines = journal;
  return {};
}

}  // namespace kelvo::sim
