#pragma once
// What the network faces refuse in an alias on top of what the alias record
// cannot store: control characters (C0, DEL and C1). Typed in the window
// they never get that far; sent over HTTP, NUL, ESC, a line end or U+009B
// would be written into the chip, where a NUL makes the box reachable by id
// only and the others reach every terminal and log that shows the alias.
#include <optional>
#include <string_view>

namespace kelvo::service {

// The first control character in `alias`, or nullopt.
std::optional<char16_t> ControlCharacterIn(std::u16string_view alias);

}  // namespace kelvo::service
