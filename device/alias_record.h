#pragma once
// The alias record: 22 bytes at EEPROM addresses 230..251 of a box's chip.
// 230..249 hold the alias, one ISO 8859-1 byte per character, zero-filled;
// 250/251 hold the 16-bit sum of those 20 bytes, high byte first. This is the
// only place that knows the layout. Every operation acts on the device the
// caller has selected (and seen succeed) just before.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "device/simple_io.h"

namespace kelvo {

inline constexpr std::int32_t kAliasTextFirstAddress = 230;
inline constexpr std::size_t kAliasTextLength = 20;
inline constexpr std::int32_t kAliasChecksumHighAddress = 250;
inline constexpr std::int32_t kAliasChecksumLowAddress = 251;
inline constexpr std::int32_t kAliasInvalidMarker = 0xAA;

struct AliasRecord {
  std::array<std::uint8_t, kAliasTextLength> text{};
  std::uint8_t checksumHigh = 0;
  std::uint8_t checksumLow = 0;

  // The record that stores `text` as it stands: the low byte of each of its
  // first 20 code units, zero-filled, with the matching checksum.
  static AliasRecord FromStoredText(std::u16string_view text);
  // The 22 bytes in address order, 230 first.
  std::array<std::uint8_t, kAliasTextLength + 2> Bytes() const;
};

// The text that writing stores for what the user typed: trimmed, spaces
// removed, "" -> "no_alias", any case of "ALL" -> "xALLx", cut to 20 units.
std::u16string AliasTextToStore(std::u16string_view typed);
// The same before the cut to 20 units.
std::u16string AliasTextBeforeCut(std::u16string_view typed);

// Why a record cannot hold a text exactly as it stands.
struct AliasTooLong {
  std::size_t length = 0;  // in code units
  bool operator==(const AliasTooLong&) const = default;
};
// A character the record cannot hold: one byte per character keeps
// U+0000..U+00FF only, so any other would be stored as another one.
struct UnstorableCharacter {
  std::u16string text;  // its code units (two for a surrogate pair)
  char32_t codePoint = 0;
  bool operator==(const UnstorableCharacter&) const = default;
};
using AliasProblem = std::variant<AliasTooLong, UnstorableCharacter>;

// The one rule of what a record can hold: at most 20 code units, none above
// U+00FF. nullopt when `text` fits as it stands; else the length first, then
// the first character that does not fit. Each caller decides which text it
// asks about (what the user typed as writing would store it, or raw bytes).
std::optional<AliasProblem> ProblemStoring(std::u16string_view text);

// The first unstorable character of AliasTextToStore(typed), the text the
// window writes: nullopt when the whole alias fits.
std::optional<UnstorableCharacter> FirstUnstorableCharacter(std::u16string_view typed);

// How the window and the bus tool name a box whose record does not validate.
inline constexpr std::u16string_view kInvalidAliasText = u"ungültiger Alias";

struct AliasReadResult {
  bool valid = false;
  std::u16string alias;  // trimmed text when valid, empty otherwise
};

// 22 single-byte reads in the order 230..249, 250, 251; a failed text read
// ends the text reads (250 and 251 are read all the same) and makes the
// record invalid, as does a failed checksum read. A read fails when its
// result is no byte (negative, or above 255).
AliasReadResult ReadAliasRecord(SimpleIo& io);

// Writes AliasTextToStore(typed): 20 text bytes, then checksum high, then
// low. Returns 0 when all 22 were written, else the first non-zero result of
// WriteEEPROM (nothing is undone).
std::int32_t WriteAliasRecord(SimpleIo& io, std::u16string_view typed);

// Writes the marker 0xAA to address 250; returns that write's result.
std::int32_t InvalidateAliasRecord(SimpleIo& io);

}  // namespace kelvo
