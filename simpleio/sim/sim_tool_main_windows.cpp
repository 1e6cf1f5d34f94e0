// simpleio-sim.exe: the bus tool on Windows. Takes its arguments as UTF-16
// (the ANSI argv would lose every character outside the code page) and,
// after plugging a box in or out, tells the running windows as the system
// does for a real device.
#include <iostream>
#include <string>
#include <vector>

#include "base/wide_text.h"
#include "simpleio/sim/bus_file_os.h"
#include "simpleio/sim/device_change_notice.h"
#include "simpleio/sim/file_bus_store.h"
#include "simpleio/sim/sim_tool.h"
#include "simpleio/sim/wall_clock.h"
#include "text/utf.h"

namespace {

std::vector<std::string> Utf8Arguments(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    args.push_back(kelvo::Utf16ToUtf8(kelvo::FromWide(argv[i])));
  }
  return args;
}

void AnnounceChange(const std::vector<std::string>& args) {
  if (args.empty()) return;
  if (args.front() == "add") kelvo::sim::AnnounceDeviceArrival();
  if (args.front() == "remove") kelvo::sim::AnnounceDeviceRemoval();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::vector<std::string> args = Utf8Arguments(argc, argv);
  kelvo::sim::WallClock clock;
  kelvo::sim::FileBusStore store(kelvo::sim::BusFilePath(), clock);
  const int result = kelvo::sim::RunSimTool(args, store, clock, std::cout, std::cerr);
  if (result == kelvo::sim::kToolDone) {
    std::cout.flush();  // the output is complete before any window reacts
    AnnounceChange(args);
  }
  return result;
}
