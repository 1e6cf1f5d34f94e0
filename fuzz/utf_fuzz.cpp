// UTF-8 and UTF-16 conversion at the program's edges, both directions on the
// same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "text/utf.h"

namespace {

using kelvo::fuzz::Require;

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// `units` with every surrogate that is not part of a pair replaced by U+FFFD.
std::u16string WithUnpairedReplaced(std::u16string_view units) {
  std::u16string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (IsHighSurrogate(units[i]) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
      out += units[i];
      out += units[++i];
    } else if (IsHighSurrogate(units[i]) || IsLowSurrogate(units[i])) {
      out += u'\uFFFD';
    } else {
      out += units[i];
    }
  }
  return out;
}

bool IsWellFormedUtf16(std::u16string_view units) { return WithUnpairedReplaced(units) == units; }

void CheckUtf8ToUtf16(std::string_view bytes) {
  const std::u16string units = kelvo::Utf8ToUtf16(bytes);
  Require(IsWellFormedUtf16(units), "decoding gives well-formed UTF-16");
  Require(units.size() <= bytes.size(), "no more units than bytes");
  if (kelvo::fuzz::IsValidUtf8(bytes)) {
    Require(kelvo::Utf16ToUtf8(units) == bytes, "valid UTF-8 comes back unchanged");
  } else {
    Require(units.find(u'\uFFFD') != std::u16string::npos, "invalid UTF-8 gives U+FFFD");
  }
}

void CheckUtf16ToUtf8(std::u16string_view units) {
  const std::string bytes = kelvo::Utf16ToUtf8(units);
  Require(kelvo::fuzz::IsValidUtf8(bytes), "encoding gives valid UTF-8");
  Require(kelvo::Utf8ToUtf16(bytes) == WithUnpairedReplaced(units),
          "UTF-16 comes back, unpaired surrogates as U+FFFD");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The input is libFuzzer's exactly sized buffer: a read past its end is
  // caught by AddressSanitizer.
  CheckUtf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
  // The units go into a buffer of their own size, without the terminator
  // a string would add, so that reading one unit too far is caught too.
  const std::u16string units = kelvo::fuzz::Utf16Units(data, size);
  const std::vector<char16_t> exact(units.begin(), units.end());
  CheckUtf16ToUtf8(std::u16string_view(exact.data(), exact.size()));
  return 0;
}
