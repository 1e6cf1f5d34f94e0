// UTF-8 and UTF-32 at the edges, UTF-16 in the core.
#include <gtest/gtest.h>

#include <random>

#include "text/utf.h"

namespace kelvo {
namespace {

TEST(Utf, Utf8RoundTripsEveryValidTextAndReplacesInvalidBytes) {
  std::mt19937 random(3);
  for (int round = 0; round < 5000; ++round) {
    std::u16string text;
    for (int i = static_cast<int>(random() % 10); i > 0; --i) {
      auto cp = static_cast<char32_t>(random() % 0x110000);
      if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xE000;
      if (cp >= 0x10000) {
        text += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
        text += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
      } else {
        text += static_cast<char16_t>(cp);
      }
    }
    ASSERT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
  }
  EXPECT_EQ(Utf8ToUtf16("\xc3"), u"\ufffd");
  EXPECT_EQ(Utf8ToUtf16("\xc0\xaf"), u"\ufffd\ufffd");  // overlong
  EXPECT_EQ(Utf8ToUtf16("\xed\xa0\x80"), u"\ufffd\ufffd\ufffd");  // encoded surrogate
  EXPECT_EQ(Utf8ToUtf16("\xf4\x90\x80\x80"), u"\ufffd\ufffd\ufffd\ufffd");  // above U+10FFFF
  EXPECT_EQ(Utf16ToUtf8(u"\xd800x"), "\xef\xbf\xbdx");
}

// hidapi hands serial numbers over as 32-bit wide strings on Linux, and a
// negative wchar_t arrives as a value far above U+10FFFF.
TEST(Utf, Utf32ToUtf16EncodesEveryCodePointAndReplacesValuesAboveU10FFFF) {
  struct Case {
    const char* what;
    std::u32string utf32;
    std::u16string utf16;
  };
  const Case cases[] = {
      {"empty", {}, {}},
      {"ASCII and Latin-1", {U'K', 0xFC, U'3'}, {u'K', 0xFC, u'3'}},
      {"last of the basic plane", {0xFFFF}, {0xFFFF}},
      {"first above it", {0x10000}, {0xD800, 0xDC00}},
      {"an emoji", {0x1F600}, {0xD83D, 0xDE00}},
      {"last code point", {0x10FFFF}, {0xDBFF, 0xDFFF}},
      {"first beyond U+10FFFF", {0x110000}, {0xFFFD}},
      {"a negative wchar_t", {0xFFFFFFFF}, {0xFFFD}},
      {"largest positive 32-bit value", {0x7FFFFFFF}, {0xFFFD}},
      {"between valid ones", {U'a', 0x200000, U'b'}, {u'a', 0xFFFD, u'b'}},
      {"a lone high surrogate, kept", {0xD800}, {0xD800}},
      {"a lone low surrogate, kept", {0xDFFF}, {0xDFFF}},
      {"a pair carried in two units", {0xD83D, 0xDE00}, {0xD83D, 0xDE00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Utf32ToUtf16(c.utf32), c.utf16);
  }
  // A surrogate kept here is still replaced where the text leaves as UTF-8.
  EXPECT_EQ(Utf16ToUtf8(Utf32ToUtf16(std::u32string{U'x', 0xDC00})), "x\xef\xbf\xbd");
  EXPECT_EQ(Utf16ToUtf8(Utf32ToUtf16(std::u32string{0xD83D, 0xDE00})), "\xf0\x9f\x98\x80");
}

}  // namespace
}  // namespace kelvo
