#pragma once
// A box's status in the words every face writes it with: the state as the
// API, the topics and the log spell it, and the time of its last change.
#include <cstdint>
#include <string>

#include "service/box_status.h"

namespace kelvo::service {

// "on", "off" or "unknown".
const char* PowerStateWord(PowerState state);

// Unix milliseconds as "2026-12-17T14:00:00.000Z" (UTC), before 1970 too.
std::string UtcTimestamp(std::int64_t unixMs);

}  // namespace kelvo::service
