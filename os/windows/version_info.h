#pragma once
// An executable's own version resource.
#include <cstdint>
#include <optional>
#include <string>

namespace kelvo {

// The most significant 32 bits of the file version in `path`'s version
// resource (GetFileVersionInfoSizeW, GetFileVersionInfoW, VerQueryValueW on
// "\"): major in the upper, minor in the lower 16 bits. Nothing when the file
// carries no readable version information.
std::optional<std::uint32_t> FileVersionMsOfFile(const std::wstring& path);

}  // namespace kelvo
