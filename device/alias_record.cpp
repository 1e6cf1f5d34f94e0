/*
 * Builds, reads, writes and invalidates a box's alias record through SimpleIo. Typed text passes
 * through AliasTextBeforeCut and AliasTextToStore. FromStoredText then keeps the low byte of each
 * unit and computes the checksum, and Bytes lays the record out for WriteAliasRecord's 22 writes.
 * ReadAliasRecord sums the text bytes and compares the result with the stored checksum.
 * InvalidateAliasRecord breaks that match by overwriting the high checksum byte.
 */
#include "device/alias_record.h"

#include "text/text_rules.h"

namespace kelvo {
namespace {

constexpr std::u16string_view kEmptyAliasReplacement = u"no_alias";
constexpr std::u16string_view kAllWord = u"ALL";
constexpr std::u16string_view kAllReplacement = u"xALLx";

// ReadEEPROM's results 0..255 are the byte; anything else is a failure.
bool IsByte(std::int32_t value) { return value >= 0 && value <= 0xFF; }

// A unit above 0xFF loses its high byte here, so U+20AC would be stored as 0xAC; ProblemStoring
// and FirstUnstorableCharacter let callers find such characters beforehand.
std::uint8_t LowByte(char16_t unit) { return static_cast<std::uint8_t>(unit & 0xFF); }

std::uint16_t SumOf(const std::array<std::uint8_t, kAliasTextLength>& text) {
  unsigned sum = 0;
  for (std::uint8_t byte : text) sum += byte;
  // At most 20 * 255 = 5100, so the cast to 16 bits never wraps.
  return static_cast<std::uint16_t>(sum);
}

std::u16string WithoutSpaces(std::u16string_view text) {
  std::u16string result;
  for (char16_t c : text) {
    if (c != u' ') result += c;
  }
  return result;
}

std::optional<UnstorableCharacter> FirstCharacterAboveLatin1(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit <= 0xFF) continue;
    // A high surrogate followed by a low one is reported as one code point; a lone surrogate is
    // reported as its own unit.
    const bool pair = unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() &&
                      text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
    if (!pair) return UnstorableCharacter{std::u16string(1, unit), unit};
    // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    const char32_t codePoint = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                               (static_cast<char32_t>(text[i + 1]) - 0xDC00);
    return UnstorableCharacter{std::u16string(text.substr(i, 2)), codePoint};
  }
  return std::nullopt;
}

}  // namespace

AliasRecord AliasRecord::FromStoredText(std::u16string_view text) {
  AliasRecord record;
  // A text shorter than 20 units leaves the rest as zeros; a longer one is cut.
  for (std::size_t i = 0; i < kAliasTextLength && i < text.size(); ++i) {
    record.text[i] = LowByte(text[i]);
  }
  const std::uint16_t sum = SumOf(record.text);
  // For example, a sum of 1000 gives a high byte of 3 and a low byte of 232.
  record.checksumHigh = static_cast<std::uint8_t>(sum / 256);
  record.checksumLow = static_cast<std::uint8_t>(sum % 256);
  return record;
}

std::array<std::uint8_t, kAliasTextLength + 2> AliasRecord::Bytes() const {
  std::array<std::uint8_t, kAliasTextLength + 2> bytes{};
  for (std::size_t i = 0; i < kAliasTextLength; ++i) bytes[i] = text[i];
  bytes[kAliasTextLength] = checksumHigh;
  bytes[kAliasTextLength + 1] = checksumLow;
  return bytes;
}

std::u16string AliasTextBeforeCut(std::u16string_view typed) {
  // Trimming comes first, then inner spaces are removed, so "  a b " becomes "ab". The empty check
  // runs before the "ALL" check, and any case such as "all" becomes "xALLx".
  std::u16string text = WithoutSpaces(Trim(typed));
  if (text.empty()) text = kEmptyAliasReplacement;
  if (UpperAscii(text) == kAllWord) text = kAllReplacement;
  return text;
}

std::u16string AliasTextToStore(std::u16string_view typed) {
  std::u16string text = AliasTextBeforeCut(typed);
  // The cut comes after the replacements, so it applies to them as well.
  if (text.size() > kAliasTextLength) text.resize(kAliasTextLength);
  return text;
}

AliasReadResult ReadAliasRecord(SimpleIo& io) {
  std::int64_t sum = 0;
  std::u16string text;
  bool textReadFailed = false;
  for (std::size_t i = 0; i < kAliasTextLength; ++i) {
    const std::int32_t value = io.ReadEEPROM(kAliasTextFirstAddress + static_cast<std::int32_t>(i));
    if (!IsByte(value)) {
      textReadFailed = true;
      break;
    }
    sum += value;
    // Each byte becomes the unit of the same value, which is its ISO 8859-1 character.
    text += static_cast<char16_t>(value);
  }
  // The checksum bytes are read in every case. A failed read makes the
  // record invalid by itself: a negative low byte could otherwise make up
  // for a high byte one too large (256 * 1 + (-5) is the sum 251).
  const std::int32_t high = io.ReadEEPROM(kAliasChecksumHighAddress);
  const std::int32_t low = io.ReadEEPROM(kAliasChecksumLowAddress);
  if (textReadFailed || !IsByte(high) || !IsByte(low) || 256 * high + low != sum) return {};
  // The checksum is compared over the untrimmed bytes; only the returned alias is trimmed.
  return {true, Trim(text)};
}

std::optional<AliasProblem> ProblemStoring(std::u16string_view text) {
  // Length is checked first, so a text that is both too long and unstorable reports only its
  // length.
  if (text.size() > kAliasTextLength) return AliasTooLong{text.size()};
  if (auto unstorable = FirstCharacterAboveLatin1(text)) return *unstorable;
  return std::nullopt;
}

std::optional<UnstorableCharacter> FirstUnstorableCharacter(std::u16string_view typed) {
  // Only the text after the cut to 20 units is checked, so a character beyond that point is not
  // reported.
  return FirstCharacterAboveLatin1(AliasTextToStore(typed));
}

std::int32_t WriteAliasRecord(SimpleIo& io, std::u16string_view typed) {
  const AliasRecord record = AliasRecord::FromStoredText(AliasTextToStore(typed));
  const auto bytes = record.Bytes();
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::int32_t result =
        io.WriteEEPROM(kAliasTextFirstAddress + static_cast<std::int32_t>(i), bytes[i]);
    // Stops at the first failing write, leaving the earlier addresses written; a failure at 250 or
    // 251 leaves the new text next to the old checksum bytes.
    if (result != 0) return result;
  }
  return 0;
}

std::int32_t InvalidateAliasRecord(SimpleIo& io) {
  // With 0xAA as the high byte, a match would need a sum of at least 43520, far above the 5100
  // that 20 bytes can reach, so the record never validates until it is written again.
  return io.WriteEEPROM(kAliasChecksumHighAddress, kAliasInvalidMarker);
}

}  // namespace kelvo
