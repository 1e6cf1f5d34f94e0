// The reply-time extension of our SimpleIO-UM.
#include "abi/simpleio_abi.h"
#include "simpleio/hid/hid_result_codes.h"
#include "simpleio/hid/library_instance.h"

// These checks tie the header's published numbers to the library's own constants, so if either
// side changes alone the build fails instead of the two drifting apart.
static_assert(SIMPLEIO_REPLY_TIMEOUT_DEFAULT_MS == kelvo::hid::kReplyTimeoutMs);
static_assert(SIMPLEIO_REPLY_TIMEOUT_REFUSED == kelvo::hid::kHidArgumentOutOfRange);

SIMPLEIO_REPLY_TIMEOUT_FUNCTIONS(SIMPLEIO_DECLARE_EXPORT)

std::int32_t SIMPLEIO_CALL SetReplyTimeout(std::int32_t milliseconds) {
  // The library's result is passed to the caller unchanged.
  return kelvo::hid::TheLibrary().SetReplyTimeout(milliseconds);
}
