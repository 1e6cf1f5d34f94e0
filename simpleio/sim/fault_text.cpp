/*
 * ParseFault and FaultText convert between Fault values and their text. Parsing matches the two
 * bare words exactly and reads the address after "read:" or "write:" with the canonical decimal
 * rules. Because of those rules, FaultText gives back exactly the text that was parsed.
 */
#include "simpleio/sim/fault_text.h"

#include "simpleio/sim/decimal_text.h"

namespace kelvo::sim {
namespace {

constexpr std::string_view kSelect = "select";
constexpr std::string_view kConfigure = "configure";
constexpr std::string_view kReadPrefix = "read:";
constexpr std::string_view kWritePrefix = "write:";

std::optional<Fault> AddressFault(Fault::Kind kind, std::string_view addressText) {
  // The bound kEepromSize - 1 limits ADDR to 0..255, so "read:256", "read:" and "read:05" all give
  // nullopt.
  const auto address = ParseUnsignedDecimal(addressText, kEepromSize - 1);
  if (!address) return std::nullopt;
  return Fault{kind, static_cast<int>(*address)};
}

}  // namespace

std::optional<Fault> ParseFault(std::string_view text) {
  // Select and configure faults keep the default address -1, which is what HasFault compares
  // against when it is called without an address.
  if (text == kSelect) return Fault{Fault::Kind::kSelect};
  if (text == kConfigure) return Fault{Fault::Kind::kConfigure};
  if (text.starts_with(kReadPrefix)) {
    return AddressFault(Fault::Kind::kRead, text.substr(kReadPrefix.size()));
  }
  if (text.starts_with(kWritePrefix)) {
    return AddressFault(Fault::Kind::kWrite, text.substr(kWritePrefix.size()));
  }
  return std::nullopt;
}

std::string FaultText(const Fault& fault) {
  switch (fault.kind) {
    case Fault::Kind::kSelect:
      return std::string(kSelect);
    case Fault::Kind::kConfigure:
      return std::string(kConfigure);
    case Fault::Kind::kRead:
      return std::string(kReadPrefix) + std::to_string(fault.address);
    case Fault::Kind::kWrite:
      return std::string(kWritePrefix) + std::to_string(fault.address);
  }
  return {};
}

}  // namespace kelvo::sim
