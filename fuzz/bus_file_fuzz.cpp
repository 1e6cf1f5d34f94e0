// The bus file as any process (or a damaged disk) may have left it.
#include <cstddef>
#include <cstdint>
#include <variant>

#include "fuzz/fuzz_support.h"
#include "simpleio/sim/bus_format.h"
#include "simpleio/sim/bus_table.h"

using kelvo::fuzz::Require;

namespace {

std::size_t LineCount(std::string_view text) {
  std::size_t lines = 1;
  for (char c : text) lines += c == '\n' ? 1 : 0;
  return lines;
}

// A message that is shown on a terminal carries no control bytes.
bool IsPrintable(std::string_view message) {
  for (char c : message) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

// Older formats are written back in format 3, with serials added; only a
// file already in it comes back byte for byte.
bool InCurrentFormat(std::string_view text) { return text.starts_with("simpleio-sim bus 3\n"); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = kelvo::sim::ParseBus(text);
  if (const auto* error = std::get_if<kelvo::sim::BusParseError>(&parsed)) {
    Require(error->line >= 1 && error->line <= LineCount(text), "the damaged line is in the file");
    const std::string message = kelvo::sim::Describe(*error);
    Require(kelvo::fuzz::IsValidUtf8(message) && IsPrintable(message),
            "the message is printable UTF-8");
    return 0;
  }
  const kelvo::sim::SimBus& bus = std::get<kelvo::sim::SimBus>(parsed);
  const std::string written = kelvo::sim::FormatBus(bus);
  Require(!InCurrentFormat(text) || written == text, "a bus that parses is written back byte for byte");
  auto again = kelvo::sim::ParseBus(written);
  Require(std::holds_alternative<kelvo::sim::SimBus>(again) &&
              std::get<kelvo::sim::SimBus>(again) == bus,
          "the written bus reads back the same");
  Require(kelvo::fuzz::IsValidUtf8(kelvo::sim::FormatBusTable(bus)), "the table is UTF-8");
  return 0;
}
