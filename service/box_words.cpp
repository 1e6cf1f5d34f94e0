/*
 * Turns one box's status, and a failed action on it, into the text and JSON every face shares.
 * Each function works only on the plain data it is given and keeps no state. JournalStates builds
 * on JournalName, and the JSON and the journal both spell the state with PowerStateWord.
 */
#include "service/box_words.h"

#include <cstdio>
#include <ctime>

#include <nlohmann/json.hpp>

#include "text/utf.h"

namespace kelvo::service {
namespace {

// " (the detail)" when the outcome has one.
std::string InParentheses(const std::string& detail) { return detail.empty() ? std::string() : " (" + detail + ")"; }

}  // namespace

const char* PowerStateWord(PowerState state) {
  switch (state) {
    case PowerState::kOn:
      return "on";
    case PowerState::kOff:
      return "off";
    case PowerState::kUnknown:
      // Leaving the switch instead of returning here makes any value outside the enum read
      // "unknown" too.
      break;
  }
  return "unknown";
}

std::string UtcTimestamp(std::int64_t unixMs) {
  // Rounds the seconds toward minus infinity so that millis stays within 0..999 before 1970: -1 ms
  // gives seconds -1 and millis 999, that is 1969-12-31T23:59:59.999Z.
  const std::int64_t seconds = unixMs >= 0 ? unixMs / 1000 : (unixMs - 999) / 1000;
  const std::int64_t millis = unixMs - seconds * 1000;
  const auto time = static_cast<std::time_t>(seconds);
  std::tm parts{};
  // gmtime_r breaks the time down in UTC, whatever the local time zone.
  gmtime_r(&time, &parts);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, static_cast<int>(millis));
  return text;
}

void to_json(nlohmann::json& json, const BoxStatus& box) {
  json = nlohmann::json::object();
  json["index"] = box.index;
  // An empty id becomes JSON null rather than "", so a box without the library's identity is told
  // apart from one with an id.
  json["id"] = box.id.empty() ? nlohmann::json(nullptr) : nlohmann::json(box.id);
  json["alias"] = Utf16ToUtf8(box.alias);
  json["valid"] = box.valid;
  json["state"] = PowerStateWord(box.state);
  json["connected"] = box.connected;
  json["resetting"] = box.resetting;
  // A lastChangedMs of 0 means no state change was seen yet and becomes null, not the 1970 epoch.
  json["last_changed"] = box.lastChangedMs == 0 ? nlohmann::json(nullptr) : nlohmann::json(UtcTimestamp(box.lastChangedMs));
}

std::string ListedIds(const std::vector<BoxStatus>& boxes) {
  std::string text;
  for (const BoxStatus& box : boxes) {
    if (!text.empty()) text += ", ";
    // Without an id the box is named by its index, e.g. "index 2".
    text += box.id.empty() ? "index " + std::to_string(box.index) : box.id;
  }
  return text;
}

std::string FailureSentence(const Outcome& outcome, std::string_view named) {
  const std::string what(named);
  switch (outcome.failure) {
    case Failure::kNone:
      return "The action on " + what + " reported no failure.";
    case Failure::kNotFound:
      return "There is no connected " + what + ".";
    case Failure::kAmbiguous:
      return "The name of " + what + " is the alias of several boxes: " + ListedIds(outcome.boxes) +
             "; give each box its own alias.";
    case Failure::kResetting:
      return what + " cannot be switched during its reset (" + ListedIds(outcome.boxes) +
             "); the box comes back on after 5 s.";
    case Failure::kGone:
      return what + " is no longer connected: it was unplugged or cannot be reached.";
    case Failure::kUnreadable:
      return "The action on " + what + " ran, but the state could not be read back from the box" +
             InParentheses(outcome.detail) + ".";
    case Failure::kAliasRejected:
      return "The alias for " + what + " was not written" + InParentheses(outcome.detail) +
             ": an alias has at most 20 characters, each up to U+00FF.";
    case Failure::kWriteFailed:
      return "Writing the alias of " + what + " failed" + InParentheses(outcome.detail) +
             "; the record may be partly written.";
    case Failure::kStopping:
      return "The service is shutting down and takes no more actions.";
  }
  // Reached only for a Failure value that none of the cases names.
  return "The action on " + what + " failed.";
}

std::string JournalName(const BoxStatus& box) {
  std::string name = "box " + std::to_string(box.index);
  if (!box.id.empty()) name += " id " + box.id;
  // An invalid record is named "(no valid alias)" even when its alias text is not empty.
  name += box.valid ? " alias \"" + Utf16ToUtf8(box.alias) + "\"" : " (no valid alias)";
  return name;
}

std::string JournalStates(const std::vector<BoxStatus>& boxes) {
  std::string text;
  for (const BoxStatus& box : boxes) {
    if (!text.empty()) text += ", ";
    text += JournalName(box) + " " + PowerStateWord(box.state);
    if (box.resetting) text += " resetting";
  }
  // An empty list gives "no boxes" rather than an empty string.
  return text.empty() ? "no boxes" : text;
}

}  // namespace kelvo::service
