#include "web/server_timing.h"

namespace kelvo::web {
namespace {

// `ns` as milliseconds with three decimals, rounded to the nearest µs.
std::string Milliseconds(std::uint64_t ns) {
  const std::uint64_t us = (ns + 500) / 1000;
  std::string fraction = std::to_string(us % 1000);
  fraction.insert(0, 3 - fraction.size(), '0');
  return std::to_string(us / 1000) + "." + fraction;
}

}  // namespace

std::string ServerTimingValue(std::uint64_t libraryNs, std::uint64_t serviceNs) {
  return "lib;dur=" + Milliseconds(libraryNs) + ", app;dur=" + Milliseconds(serviceNs);
}

}  // namespace kelvo::web
