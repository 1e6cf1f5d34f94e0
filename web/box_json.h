#pragma once
// The boxes as the API shows them: one JSON object per box, the list, and
// the words of the states.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "service/box_status.h"
#include "service/box_words.h"

namespace kelvo::web {

// {"index","id","alias","valid","state","connected","resetting","last_changed"};
// id is null without the library's identity, last_changed null when no
// state was ever seen.
nlohmann::json BoxJson(const service::BoxStatus& box);

// An array of BoxJson, in the order given.
nlohmann::json BoxListJson(const std::vector<service::BoxStatus>& boxes);

}  // namespace kelvo::web
