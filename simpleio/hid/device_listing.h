#pragma once
// "simpleio-hid list": every MCP2200 the HID library finds, with its path,
// serial number, alias (read as the program reads it) and pin levels; and,
// when none can be listed, why not and how to fix it.
#include <iosfwd>
#include <string>

#include "simpleio/hid/hid_transport.h"
#include "simpleio/hid/usb_diagnosis.h"

namespace kelvo::hid {

struct ListingContext {
  HidBus& bus;
  SystemRoots roots;
  NodeProbe probe;
  std::string udevRulesFile;
  NodeGroupProbe groupOf;
};

// One line per device on `out`; problems and their fixes on `err`. Returns
// 0 when every device was listed completely, 1 when none could be listed
// or one of them failed.
int ListDevices(const ListingContext& context, std::ostream& out, std::ostream& err);

// The command line of the tool: "list" runs ListDevices; "--help" and "-h"
// print the usage, "--version" the version, on `out` and return 0; anything
// else prints what was wrong and the usage on `err` and returns 2.
int RunHidTool(int argc, const char* const* argv, const ListingContext& context,
               std::ostream& out, std::ostream& err);

}  // namespace kelvo::hid
