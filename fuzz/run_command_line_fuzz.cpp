// The whole command-line run on arbitrary argument pairs, against simulated
// boxes in memory whose aliases, records, faults and pin reads the input
// chooses as well.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "cli/command_line.h"
#include "cli/exit_codes.h"
#include "fuzz/fuzz_support.h"
#include "simpleio/sim/bus_store.h"
#include "simpleio/sim/sim_library.h"
#include "testing/virtual_clock.h"

namespace {

using kelvo::fuzz::Require;
namespace sim = kelvo::sim;

// The aliases mix plain names, "ALL" in two cases, an empty alias, one padded with blanks and one
// with non-ASCII letters, so that box selection meets each kind.
constexpr std::array<std::u16string_view, 7> kAliases{u"Büro-KL3", u"Lager", u"ALL", u"all",
                                                      u"",         u" x ",   u"no_alias"};
// The command words as they stand; SecondArgument may upper-case some of their letters or use
// random units instead.
constexpr std::array<std::u16string_view, 10> kWords{u"1",   u"ein", u"on",      u"0", u"aus",
                                                     u"off", u"reset", u"status", u"status?", u"?"};
// Pins 3 and 4, mask 0x18: the only latch bits a run may change.
constexpr std::uint8_t kLoadPins = (1u << 3) | (1u << 4);

// Takes up to 2*most bytes of input and hands them to Utf16Units.
std::u16string SomeUnits(FuzzedDataProvider& input, std::size_t most) {
  const std::string bytes = input.ConsumeRandomLengthString(2 * most);
  return kelvo::fuzz::Utf16Units(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// Each byte becomes one unit of the same value, so bytes 0x80 to 0xFF give non-ASCII characters;
// at most 20 units.
std::u16string SomeLatin1(FuzzedDataProvider& input) {
  std::u16string text;
  for (char c : input.ConsumeRandomLengthString(20)) text += static_cast<char16_t>(static_cast<std::uint8_t>(c));
  return text;
}

// One of four kinds of box, then a fault byte: bits 0 to 3 add select, read, write and configure
// faults, the read and write ones with a value from 230 to 251. Bits 4 and 5 force reads of pins 3
// and 4 to -2 to 2, and bit 6 sets the latches. E.g. a fault byte of 0x12 adds a read fault and
// forces pin 3.
void PlugInBox(FuzzedDataProvider& input, sim::SimBus& bus) {
  switch (input.ConsumeIntegralInRange(0, 3)) {
    case 0: sim::AddBox(bus, kAliases[input.ConsumeIntegralInRange<std::size_t>(0, kAliases.size() - 1)]); break;
    case 1: sim::AddBox(bus, SomeLatin1(input)); break;
    case 2: sim::AddBoxWithInvalidRecord(bus); break;
    default: sim::AddBoxWithEmptyRecord(bus); break;
  }
  sim::SimChip& chip = bus.chips.back();
  const auto faults = input.ConsumeIntegral<std::uint8_t>();
  if (faults & 1) chip.faults.insert({sim::Fault::Kind::kSelect});
  if (faults & 2) chip.faults.insert({sim::Fault::Kind::kRead, input.ConsumeIntegralInRange(230, 251)});
  if (faults & 4) chip.faults.insert({sim::Fault::Kind::kWrite, input.ConsumeIntegralInRange(230, 251)});
  if (faults & 8) chip.faults.insert({sim::Fault::Kind::kConfigure});
  if (faults & 16) chip.forcedReads[3] = input.ConsumeIntegralInRange(-2, 2);
  if (faults & 32) chip.forcedReads[4] = input.ConsumeIntegralInRange(-2, 2);
  if (faults & 64) chip.latches = input.ConsumeIntegral<std::uint8_t>();
}

// Either up to 24 random units or a listed alias, optionally wrapped in two blanks and a tab.
std::u16string FirstArgument(FuzzedDataProvider& input) {
  if (input.ConsumeBool()) return SomeUnits(input, 24);
  std::u16string alias(kAliases[input.ConsumeIntegralInRange<std::size_t>(0, kAliases.size() - 1)]);
  if (input.ConsumeBool()) alias = u"  " + alias + u"\t";
  return alias;
}

std::u16string SecondArgument(FuzzedDataProvider& input) {
  if (input.ConsumeBool()) return SomeUnits(input, 10);
  std::u16string word(kWords[input.ConsumeIntegralInRange<std::size_t>(0, kWords.size() - 1)]);
  for (char16_t& c : word) {
    if (c >= u'a' && c <= u'z' && input.ConsumeBool()) c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return word;
}

// Only the load pins' latches of any box may differ.
bool OnlyLoadPinsChanged(const sim::SimBus& before, const sim::SimBus& after) {
  // A box added or removed fails at once.
  if (before.chips.size() != after.chips.size()) return false;
  for (std::size_t i = 0; i < before.chips.size(); ++i) {
    // The expected chip is the old one with only pins 3 and 4 taken from the new latches, and
    // every other field must match exactly; e.g. old latches 0x01 and new 0x19 pass, while new
    // 0x1B fails because bit 1 changed.
    sim::SimChip expected = before.chips[i];
    expected.latches = static_cast<std::uint8_t>((expected.latches & ~kLoadPins) |
                                                 (after.chips[i].latches & kLoadPins));
    if (!(expected == after.chips[i])) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  sim::MemoryBusStore store;
  // Zero to four boxes, so runs on an empty bus are covered too.
  const int boxes = input.ConsumeIntegralInRange(0, 4);
  for (int i = 0; i < boxes; ++i) PlugInBox(input, store.bus);
  const std::u16string first = FirstArgument(input);
  const std::u16string second = SecondArgument(input);
  // A copy of the bus before the run, kept for the comparisons after it.
  const sim::SimBus before = store.bus;

  kelvo::VirtualClock clock;
  sim::SimLibrary library(store, clock);
  // The run reads and changes store.bus through library, and each pause it takes is recorded on
  // the virtual clock.
  const int code = kelvo::RunCommandLine(library, clock, first, second);

  Require(code == kelvo::kExitSwitchedOff || code == kelvo::kExitSwitchedOn ||
              code == kelvo::kExitResetDone || code == kelvo::kExitParameterError,
          "the exit code is one of the command line's codes");
  Require(OnlyLoadPinsChanged(before, store.bus), "nothing but the load pins is ever changed");
  const auto command = kelvo::ParseCommand(second);
  // A status query or a parameter error must leave the bus exactly as it was, latches included.
  if (code == kelvo::kExitParameterError || command == kelvo::Command::kStatus) {
    Require(store.bus == before, "nothing is switched for a query or a parameter error");
  }
  // A parameter error ends the run before any pause is taken.
  if (code == kelvo::kExitParameterError) Require(clock.Sleeps().empty(), "no pause for a parameter error");
  if (code == kelvo::kExitResetDone) Require(command == kelvo::Command::kReset, "12 only for reset");
  // Pauses of 200 and 5000 are the only allowed values, whatever boxes and faults the input chose.
  for (std::uint32_t pause : clock.Sleeps()) {
    Require(pause == 200 || pause == 5000, "the only pauses are the stagger and the reset pause");
  }
  return 0;
}
