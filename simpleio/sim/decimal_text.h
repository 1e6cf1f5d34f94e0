#pragma once
// Decimal numbers as the bus file and the bus tool write them: digits only,
// no sign for unsigned values, no leading zeros, no blanks.
#include <cstdint>
#include <optional>
#include <string_view>

namespace kelvo::sim {

// The value of `text` when it is such a number no larger than `max`, else nullopt.
std::optional<std::uint64_t> ParseUnsignedDecimal(std::string_view text, std::uint64_t max);
// The value of `text` when it is such a number, with an optional '-', within
// the 32-bit signed range ("-0" is not accepted); else nullopt.
std::optional<std::int32_t> ParseSignedDecimal(std::string_view text);

}  // namespace kelvo::sim
