#pragma once
// Our SimpleIO-UM driven over a hostile bus (hostile_hid_bus.h): the script
// picks the library calls as well as the boxes' misbehaviour, and every
// result is held against the transactions it came from. The library must
// never report success that the box's replies did not confirm, never send a
// command but the five known ones, and never write to a box it found gone.
#include <string>
#include <vector>

#include "testing/hostile_hid_bus.h"

namespace kelvo::hid {

struct HostileSessionReport {
  std::vector<std::string> violations;  // one line per broken rule
  int successes = 0;  // calls that reported success, each checked against the replies
  int failures = 0;   // calls that reported a failure code
  int longReports = 0;  // reads that delivered a report longer than the chip's, cut to 16 bytes
};

// Makes `calls` library calls and checks each.
HostileSessionReport RunHostileSession(HostileScript& script, int calls);

}  // namespace kelvo::hid
