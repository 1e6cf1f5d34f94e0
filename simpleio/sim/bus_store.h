#pragma once
// Where the simulated bus and its journal are kept: the seam between the
// simulated library (and the bus tool) and its storage, so that unit tests
// run on memory and processes share a file.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "simpleio/sim/sim_bus.h"

namespace kelvo::sim {

// How a store operation ended: `error` names what went wrong, empty on success.
struct StoreStatus {
  std::string error;
  bool Ok() const { return error.empty(); }
};

class BusStore {
 public:
  virtual ~BusStore() = default;

  // Runs `inspect` on the bus as it is now; nothing is written. Fails, without
  // running `inspect`, when the bus cannot be read.
  virtual StoreStatus Read(const std::function<void(const SimBus&)>& inspect) = 0;
  // Runs `change` on the bus and, when it returns true, stores the result; no
  // other change comes between the read and the store. When `change` returns
  // false or the bus cannot be read or stored, the bus stays as it was.
  virtual StoreStatus Modify(const std::function<bool(SimBus&)>& change) = 0;
  // Empties the bus and the journal together and makes `resetTimeMs` the
  // bus's reset time; ids already given out are not given again. A bus that
  // cannot be read is left as it is.
  virtual StoreStatus Reset(std::uint64_t resetTimeMs) = 0;

  // Appends one line (without its line end) to the journal.
  virtual StoreStatus AppendJournal(std::string_view line) = 0;
  // The journal's lines since the last reset, oldest first, into `lines`.
  virtual StoreStatus ReadJournal(std::vector<std::string>& lines) = 0;

  // From BeginCall to EndCall the store keeps the lock that orders the
  // processes' changes, so that what one library call reads or changes and
  // the journal line recording it come between no other process's. The
  // operations in between take no lock of their own; when it cannot be had,
  // each of them tries and fails on its own.
  virtual void BeginCall() {}
  virtual void EndCall() {}
};

// BeginCall until the end of the scope.
class CallScope {
 public:
  explicit CallScope(BusStore& store) : store_(store) { store_.BeginCall(); }
  ~CallScope() { store_.EndCall(); }
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;

 private:
  BusStore& store_;
};

// A store in memory: the bus tool's look at one box through the library
// (the alias its table shows), and the unit tests. Not thread-safe.
class MemoryBusStore final : public BusStore {
 public:
  SimBus bus;
  std::vector<std::string> journal;
  // When not empty, every operation fails with this error and changes nothing.
  std::string failure;

  StoreStatus Read(const std::function<void(const SimBus&)>& inspect) override;
  StoreStatus Modify(const std::function<bool(SimBus&)>& change) override;
  StoreStatus Reset(std::uint64_t resetTimeMs) override;
  StoreStatus AppendJournal(std::string_view line) override;
  StoreStatus ReadJournal(std::vector<std::string>& lines) override;
};

}  // namespace kelvo::sim
