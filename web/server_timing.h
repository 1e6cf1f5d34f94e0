#pragma once
// The Server-Timing header of an answer: how long the request's library
// calls took (`lib`) and how long the service had it, from its first bytes
// read to its answer ready to be written (`app`), in milliseconds as the
// header counts them. The rest of a client's wait is the network and the
// client. Sent only to requests that passed the token (timing says a little
// about what the service was doing), so never on /healthz or the page.
#include <cstdint>
#include <string>

namespace kelvo::web {

inline constexpr const char* kServerTimingHeader = "Server-Timing";

// "lib;dur=0.512, app;dur=0.734": both durations in ms with three decimals
// (rounded to the nearest µs).
std::string ServerTimingValue(std::uint64_t libraryNs, std::uint64_t serviceNs);

}  // namespace kelvo::web
