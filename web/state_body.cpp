/*
 * Parses the two body forms that switch a box into a SwitchDirection, giving nullopt for anything
 * else.
 */
#include "web/state_body.h"

#include <nlohmann/json.hpp>

namespace kelvo::web {

std::optional<SwitchDirection> ParsePlainState(std::string_view body) {
  // Only one line end is stripped: "1\r\n" gives "1", but "1\n\n" leaves "1\n" and is refused.
  if (body.size() >= 2 && body.substr(body.size() - 2) == "\r\n") {
    body.remove_suffix(2);
  } else if (!body.empty() && body.back() == '\n') {
    body.remove_suffix(1);
  }
  if (body == "1") return SwitchDirection::kOn;
  if (body == "0") return SwitchDirection::kOff;
  return std::nullopt;
}

std::optional<SwitchDirection> ParseJsonState(std::string_view body) {
  // With exceptions off, bad JSON yields a discarded value, which is not an object and so is
  // refused.
  const nlohmann::json parsed = nlohmann::json::parse(body, nullptr, false);
  if (!parsed.is_object()) return std::nullopt;
  const auto state = parsed.find("state");
  if (state == parsed.end() || !state->is_string()) return std::nullopt;
  // The comparison is case-sensitive, so "On" is refused.
  if (*state == "on") return SwitchDirection::kOn;
  if (*state == "off") return SwitchDirection::kOff;
  return std::nullopt;
}

}  // namespace kelvo::web
