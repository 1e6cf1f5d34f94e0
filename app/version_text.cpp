#include "app/version_text.h"

#include "text/utf.h"

namespace kelvo {

std::u16string FormatVersionText(std::uint32_t fileVersionMs) {
  const std::uint32_t major = fileVersionMs >> 16;
  const std::uint32_t minor = fileVersionMs & 0xFFFF;
  return Utf8ToUtf16("V" + std::to_string(major) + "." + std::to_string(minor));
}

}  // namespace kelvo
