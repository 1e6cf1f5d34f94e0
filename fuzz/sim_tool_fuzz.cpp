// The bus tool's command line: arbitrary arguments against a bus in memory.
//
// Input: one byte of setup (bit 0: the store fails; bits 1 and 2: how many
// boxes the bus starts with), then the UTF-8 arguments split at zero bytes.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <variant>

#include "fuzz/fuzz_support.h"
#include "simpleio/sim/bus_format.h"
#include "simpleio/sim/bus_store.h"
#include "simpleio/sim/sim_tool.h"
#include "testing/virtual_clock.h"

namespace {

using kelvo::fuzz::Require;
namespace sim = kelvo::sim;

sim::MemoryBusStore StartingStore(std::uint8_t setup) {
  sim::MemoryBusStore store;
  const int boxes = (setup >> 1) & 3;
  for (int i = 0; i < boxes; ++i) sim::AddBox(store.bus, i == 0 ? u"Büro-KL3" : u"Lager");
  if (boxes == 3) sim::AddBoxWithInvalidRecord(store.bus);
  store.journal = {"0 InitMCP2200(1240, 223) = 0"};
  if (setup & 1) store.failure = "Busdatei kann nicht gelesen werden";
  return store;
}

// The usage and the version need no bus: they are answered even when the
// bus cannot be read.
bool NeedsNoBus(const std::vector<std::string>& args) {
  return !args.empty() && (args[0] == "help" || args[0] == "--help" || args[0] == "-h" || args[0] == "--version");
}

bool ReadsBackTheSame(const sim::SimBus& bus) {
  auto parsed = sim::ParseBus(sim::FormatBus(bus));
  return std::holds_alternative<sim::SimBus>(parsed) && std::get<sim::SimBus>(parsed) == bus;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  sim::MemoryBusStore store = StartingStore(data[0]);
  const sim::MemoryBusStore before = store;
  std::vector<std::string> args = kelvo::fuzz::PiecesBetweenZeros(data + 1, size - 1);
  if (args.size() == 1 && args[0].empty()) args.clear();
  kelvo::VirtualClock clock;
  std::ostringstream out;
  std::ostringstream err;

  const int result = sim::RunSimTool(args, store, clock, out, err);
  Require(result == sim::kToolDone || result == sim::kToolBusFailed || result == sim::kToolWrongUse,
          "the tool ends with one of its three codes");
  if (result != sim::kToolDone) {
    Require(store.bus == before.bus && store.journal == before.journal, "a failed command changes nothing");
    Require(!err.str().empty(), "a failed command says why");
  }
  if (!store.failure.empty() && !NeedsNoBus(args)) {
    Require(result != sim::kToolDone, "nothing succeeds on a bus that cannot be read");
  }
  if (result == sim::kToolDone && args.size() == 4 && args[0] == "eeprom") {
    const std::size_t index = std::stoul(args[1]);
    Require(store.bus.chips.at(index).eeprom.at(std::stoul(args[2])) == std::stoul(args[3]),
            "an acknowledged EEPROM write is on the bus");
  }
  Require(ReadsBackTheSame(store.bus), "the bus the tool leaves can be stored in the file");
  Require(kelvo::fuzz::IsValidUtf8(out.str()), "the tool prints UTF-8");
  return 0;
}
