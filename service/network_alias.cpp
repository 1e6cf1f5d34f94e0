/*
 * Checks the UTF-16 units one by one and returns the first match; surrogate halves lie above every
 * range checked.
 */
#include "service/network_alias.h"

namespace kelvo::service {

std::optional<char16_t> ControlCharacterIn(std::u16string_view alias) {
  for (const char16_t unit : alias) {
    if (unit < 0x20 || (unit >= 0x7F && unit <= 0x9F)) return unit;
  }
  return std::nullopt;
}

}  // namespace kelvo::service
