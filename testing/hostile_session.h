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

// Makes `calls` library calls; returns one line per broken rule, empty when
// the library kept to all of them.
std::vector<std::string> RunHostileSession(HostileScript& script, int calls);

}  // namespace kelvo::hid
