// The protocols' words follow ASCII whatever the system's language: only
// A..Z have a case, a trim takes off only the blanks its format names.
#include <gtest/gtest.h>

#include "text/ascii.h"

namespace kelvo {
namespace {

// LowerAscii must leave the umlauts and the characters beside each letter range as they are: '@'
// and '[' sit just outside 'A'..'Z', '`' and '{' just outside 'a'..'z', so a range check that is
// off by one would change them.
TEST(Ascii, CaseIsOnlyThatOfAToZ) {
  EXPECT_EQ(LowerAscii("Bearer ÄÖÜ @[`{ AZaz09"), "bearer ÄÖÜ @[`{ azaz09");
  const struct {
    std::string_view a;
    std::string_view b;
    bool equal;
  } cases[] = {
      {"Bearer", "bEARER", true},   {"", "", true},         {"ON", "on", true},
      {"ON", "ONE", false},         {"@", "`", false},      {"[", "{", false},
      {"\xC4", "\xE4", false},      {"PRESS", "PRESS ", false},
  };
  // Strings that differ only in length, as "PRESS" and "PRESS ", must compare unequal, and the two
  // bytes above 0x7F must never be folded into one another.
  for (const auto& c : cases) EXPECT_EQ(EqualsIgnoringAsciiCase(c.a, c.b), c.equal) << c.a << " " << c.b;
}

TEST(Ascii, ClassesAndHexDigits) {
  for (int i = 0; i < 256; ++i) {
    // Every byte value is checked. The cast keeps the bit pattern, so where char is signed the
    // values from 128 up arrive as negative chars, and every class must still report false for
    // them.
    const char c = static_cast<char>(i);
    const bool digit = i >= '0' && i <= '9';
    const bool letter = (i >= 'a' && i <= 'z') || (i >= 'A' && i <= 'Z');
    EXPECT_EQ(IsAsciiDigit(c), digit) << i;
    EXPECT_EQ(IsAsciiLetter(c), letter) << i;
    EXPECT_EQ(IsAsciiLetterOrDigit(c), digit || letter) << i;
    // Traced values: 'c' gives 12, 'F' gives 15, and 'g' and every byte above 0x7F give -1, which
    // IsAsciiHexDigit must read as not a hex digit.
    const int value = digit ? i - '0' : (i >= 'a' && i <= 'f') ? i - 'a' + 10 : (i >= 'A' && i <= 'F') ? i - 'A' + 10 : -1;
    EXPECT_EQ(HexDigitValue(c), value) << i;
    EXPECT_EQ(IsAsciiHexDigit(c), value >= 0) << i;
  }
  EXPECT_TRUE(OnlyAsciiDigits("4380"));
  EXPECT_TRUE(OnlyAsciiDigits(""));
  EXPECT_FALSE(OnlyAsciiDigits("43 80"));
  EXPECT_FALSE(OnlyAsciiDigits("\xD9\xA3"));  // an Arabic-Indic digit
}

TEST(Ascii, TrimTakesOffOnlyTheFormatsBlanks) {
  const struct {
    std::string_view in;
    std::string_view blanks;
    std::string_view out;
  } cases[] = {
      {" \tBearer x\t ", kSpaceAndTab, "Bearer x"},
      {"\r text/plain", kSpaceAndTab, "\r text/plain"},
      {"  key = value\r", kLineBlanks, "key = value"},
      {"value\n", kLineBlanks, "value\n"},
      {"\r\n ON \n", kBlanksAndLineEnds, "ON"},
      {" \t\r\n", kBlanksAndLineEnds, ""},
      {"", kSpaceAndTab, ""},
      {"a  b", kSpaceAndTab, "a  b"},
      {"\v a \f", kBlanksAndLineEnds, "\v a \f"},
  };
  // kSpaceAndTab keeps a leading \r. kLineBlanks takes a trailing \r but keeps \n.
  // kBlanksAndLineEnds takes both yet keeps \v and \f. Blanks between words stay with every set.
  for (const auto& c : cases) EXPECT_EQ(TrimAscii(c.in, c.blanks), c.out) << c.in;
}

}  // namespace
}  // namespace kelvo
