/*
 * Writes one call as text: the name, the arguments in parentheses separated by ", ", then " = "
 * and the result.
 */
#include "device/call_format.h"

namespace kelvo {

std::string FormatCall(std::string_view function, std::initializer_list<std::int64_t> args,
                       std::int64_t result) {
  std::string text(function);
  text += '(';
  bool first = true;
  for (std::int64_t arg : args) {
    // No separator goes before the first argument, so an empty list gives "Name() = 7".
    if (!first) text += ", ";
    text += std::to_string(arg);
    first = false;
  }
  text += ") = ";
  text += std::to_string(result);
  return text;
}

}  // namespace kelvo
