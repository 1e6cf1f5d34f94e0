#pragma once
// One access-library call as text: "SetPin(3) = 0", "IsConnected() = 1",
// "InitMCP2200(1240, 223) = 0". Shared by the test recorder and the
// simulator's journal so that both read the same.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace kelvo {

std::string FormatCall(std::string_view function, std::initializer_list<std::int64_t> args,
                       std::int64_t result);

}  // namespace kelvo
