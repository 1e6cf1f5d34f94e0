#include "app/version_text.h"

#include "text/utf.h"

namespace kelvo {

std::u16string FormatVersionText(std::uint32_t fileVersionMs) {
  const std::uint32_t major = fileVersionMs >> 16;
  const std::uint32_t minor = fileVersionMs & 0xFFFF;
  // Appended piece by piece: GCC 12 at -O3 mistakes "V" + std::string for an
  // overlapping copy (-Wrestrict), which breaks the release build.
  std::string text = "V";
  text += std::to_string(major);
  text += '.';
  text += std::to_string(minor);
  return Utf8ToUtf16(text);
}

}  // namespace kelvo
