#pragma once
// The ASCII rules of the protocols' and files' own words (header names,
// media types, schemes, MQTT payloads, configuration keys): only a..z and
// A..Z have a case, digits are 0..9, and which blanks a trim removes is the
// caller's format's. Independent of the system's language, unlike <cctype>.
#include <string>
#include <string_view>

namespace kelvo {

// The blanks a format allows around its words.
inline constexpr std::string_view kSpaceAndTab = " \t";             // HTTP's optional white space
inline constexpr std::string_view kLineBlanks = " \t\r";            // a line of a text file
inline constexpr std::string_view kBlanksAndLineEnds = " \t\r\n";  // a payload around one word

constexpr bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool IsAsciiLetterOrDigit(char c) { return IsAsciiLetter(c) || IsAsciiDigit(c); }
constexpr bool IsAsciiHexDigit(char c) { return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// The value of a hexadecimal digit; -1 for any other character.
constexpr int HexDigitValue(char c) {
  if (IsAsciiDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
constexpr char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether every byte of `text` is a digit (so also for an empty text).
bool OnlyAsciiDigits(std::string_view text);
// `text` with A..Z made a..z; every other byte as it is.
std::string LowerAscii(std::string_view text);
// Whether the two are the same but for the case of A..Z.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);
// `text` without the characters of `blanks` at either end.
std::string_view TrimAscii(std::string_view text, std::string_view blanks);

}  // namespace kelvo
