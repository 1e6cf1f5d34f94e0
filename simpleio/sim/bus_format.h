#pragma once
// The bus file's text: a magic first line, the bus's counters, one block of
// lines per chip, and "end". The parser is strict (every byte must fit the
// format) and total: any input gives a bus or an error, never a crash.
//
//   simpleio-sim bus 3
//   generation 17
//   next-id 3
//   reset-ms 1734300000000
//   chip 1
//   serial SIM-000001
//   usb vendor=1240 product=223
//   config io-map=231 alt-pins=64 default-outputs=0 alt-options=2 baud-divisor=624
//   pins latches=8 inputs=0
//   forced-reads - - - 2 - - - -
//   faults select read:230
//   eeprom 0000...(512 lower-case hex digits, address 0 first)
//   end
//
// The generation stands in the first kBusHeadBytes bytes, so that a reader
// can tell a changed file from its first bytes. A serial (1 to 64 visible
// ASCII characters) is unique on the bus. Older files stay readable and are
// written back in format 3: format 2 (written before serials existed) has no
// serial lines, and each box reads with SerialForChip of its id, the serial
// the bus tool would have given it; format 1 (before the generation existed)
// has neither, and reads as generation 0.
#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

#include "simpleio/sim/sim_bus.h"

namespace kelvo::sim {

// Enough for the magic line and the longest generation line.
inline constexpr std::size_t kBusHeadBytes = 64;

struct BusParseError {
  std::size_t line = 0;  // 1-based line the damage was found on
  std::string message;   // what was expected there
};

// The bus `text` describes, or where and why it does not fit the format.
std::variant<SimBus, BusParseError> ParseBus(std::string_view text);

// The text of `bus` in format 3; ParseBus gives `bus` back.
std::string FormatBus(const SimBus& bus);

// "Zeile 3: ..." for messages.
std::string Describe(const BusParseError& error);

}  // namespace kelvo::sim
