// The bodies that switch a box: labgrid's plain text takes exactly "1" or
// "0" with at most one line end, and JSON only an object; any other bytes
// switch nothing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "web/state_body.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using kelvo::SwitchDirection;
  using kelvo::fuzz::Require;
  const std::string body(reinterpret_cast<const char*>(data), size);
  const std::optional<SwitchDirection> plain = kelvo::web::ParsePlainState(body);
  const bool on = body == "1" || body == "1\n" || body == "1\r\n";
  const bool off = body == "0" || body == "0\n" || body == "0\r\n";
  Require(plain.has_value() == (on || off), "only the six plain bodies switch");
  if (plain) Require((*plain == SwitchDirection::kOn) == on, "1 is on, 0 is off");
  const std::optional<SwitchDirection> json = kelvo::web::ParseJsonState(body);
  if (json) {
    const std::size_t first = body.find_first_not_of(" \t\r\n");
    Require(first != std::string::npos && body[first] == '{', "only a JSON object switches");
  }
  return 0;
}
