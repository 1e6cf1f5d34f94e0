#pragma once
// The version text of the status bar: "V" major "." minor of the running
// executable's file version.
#include <cstdint>
#include <string>

namespace kelvo {

// `fileVersionMs` is the most significant 32 bits of the file version:
// major in the upper, minor in the lower 16 bits. 0x00020004 -> "V2.4".
std::u16string FormatVersionText(std::uint32_t fileVersionMs);

}  // namespace kelvo
