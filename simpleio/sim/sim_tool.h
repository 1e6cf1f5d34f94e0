#pragma once
// The bus tool simpleio-sim: plugs simulated boxes in and out, forces pin
// reads, injects faults and shows the bus and the journal. INDEX is a box's
// position on the bus now, 0-based.
//
//   reset | add [ALIAS|--invalid] | remove INDEX | list | pins INDEX
//   set INDEX pinN=VALUE|pinN=- ... | input INDEX PIN 0|1
//   eeprom INDEX [ADDR VALUE] | fail INDEX FAULT | heal INDEX [FAULT] | journal
//   --help | -h | help | --version
#include <ostream>
#include <string>
#include <vector>

#include "base/clock.h"
#include "simpleio/sim/bus_store.h"

namespace kelvo::sim {

inline constexpr int kToolDone = 0;
inline constexpr int kToolBusFailed = 1;  // the bus could not be read or stored
inline constexpr int kToolWrongUse = 2;   // usage, index or value wrong; the bus untouched

// Runs one command; `args` are the UTF-8 arguments after the program name.
// Results go to `out`, messages and usage to `err`; `clock` dates a reset.
// The usage asked for (--help, -h, help) and the version (--version) go to
// `out` with kToolDone; no command, an unknown one or an unknown option
// prints the usage to `err` with kToolWrongUse. Returns kToolDone,
// kToolBusFailed or kToolWrongUse.
int RunSimTool(const std::vector<std::string>& args, BusStore& store, const Clock& clock,
               std::ostream& out, std::ostream& err);

}  // namespace kelvo::sim
