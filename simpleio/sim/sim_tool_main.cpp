// simpleio-sim: the bus tool on the bus file the simulated library uses.
#include <iostream>
#include <string>
#include <vector>

#include "simpleio/sim/bus_file_os.h"
#include "simpleio/sim/file_bus_store.h"
#include "simpleio/sim/sim_tool.h"
#include "simpleio/sim/wall_clock.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  kelvo::sim::WallClock clock;
  kelvo::sim::FileBusStore store(kelvo::sim::BusFilePath(), clock);
  return kelvo::sim::RunSimTool(args, store, clock, std::cout, std::cerr);
}
