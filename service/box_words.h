#pragma once
// A box in the words every face writes it with: the state as the API, the
// topics and the log spell it, the time of its last change, the box as JSON,
// a failed action in one sentence with its particulars, and the box's name
// in the journal. The faces add only what is their protocol's (a status, a
// topic, how to go on over HTTP).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "service/box_control.h"
#include "service/box_status.h"

namespace kelvo::service {

// "on", "off" or "unknown".
const char* PowerStateWord(PowerState state);

// Unix milliseconds as "2026-12-17T14:00:00.000Z" (UTC), before 1970 too.
std::string UtcTimestamp(std::int64_t unixMs);

// {"index","id","alias","valid","state","connected","resetting","last_changed"};
// id is null without the library's identity, last_changed null when no state
// was ever seen. nlohmann-json finds it for `json(box)` and for lists of boxes.
void to_json(nlohmann::json& json, const BoxStatus& box);

// What failed, in one sentence with its particulars (the boxes it names, the
// library's detail): `what` names the box or the action ("box \"Büro\"",
// "every box"). Failure::kNone says that nothing failed.
std::string FailureSentence(const Outcome& outcome, std::string_view what);

// The ids of the boxes (or, without the library's identity, their indexes):
// "SIM-000004, index 2".
std::string ListedIds(const std::vector<BoxStatus>& boxes);

// How the journal names a box: "box 2 id SIM-000003 alias \"Büro-KL3\"", or
// "box 2 (no valid alias)" for a box without an id and a valid record.
std::string JournalName(const BoxStatus& box);
// The boxes with their states for a line of the journal:
// "box 0 id SIM-1 alias \"Büro\" on, box 1 (no valid alias) unknown resetting";
// "no boxes" for none.
std::string JournalStates(const std::vector<BoxStatus>& boxes);

}  // namespace kelvo::service
