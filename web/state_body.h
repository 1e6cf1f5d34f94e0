#pragma once
// The bodies that switch a box: labgrid's plain "1"/"0", and our JSON.
#include <optional>
#include <string_view>

#include "device/switching.h"

namespace kelvo::web {

// "1" on, "0" off, optionally followed by one line end ("\n" or "\r\n");
// nullopt for anything else.
std::optional<SwitchDirection> ParsePlainState(std::string_view body);

// {"state":"on"} or {"state":"off"} (other members are ignored); nullopt for
// bad JSON or another shape.
std::optional<SwitchDirection> ParseJsonState(std::string_view body);

}  // namespace kelvo::web
