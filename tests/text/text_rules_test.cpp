// The text rules hold whatever the system's language: trimming takes only
// U+0000..U+0020 off the ends, upper-casing maps only a..z.
#include <gtest/gtest.h>

#include "text/text_rules.h"

namespace kelvo {
namespace {

using Rule = std::u16string (*)(std::u16string_view);

// Each row carries its own rule, so the trim cases and the upper-case cases share one table and
// one loop, and what names the row in a failure.
struct RuleCase {
  const char* what;
  Rule rule;
  std::u16string in;
  std::u16string out;
};

TEST(TextRules, TrimTakesOnlyU0000ToU0020OffTheEndsAndUpperAsciiMapsOnlyAToZ) {
  // The rows just past each boundary pin the ranges: U+0021 and DEL survive Trim, and the code
  // points next to a..z survive UpperAscii. The U+0000 row passes its length, 4, because a literal
  // read as a C string would end at the first NUL and be empty.
  const RuleCase cases[] = {
      {"trim: empty", Trim, u"", u""},
      {"trim: nothing to trim", Trim, u"Büro-KL3", u"Büro-KL3"},
      {"trim: blanks at both ends", Trim, u"  Büro-KL3 ", u"Büro-KL3"},
      {"trim: tab, CR, LF and U+0001", Trim, u"\t\r\n\u0001ab\u0001\n", u"ab"},
      {"trim: U+0000 at both ends", Trim, std::u16string(u"\0ab\0", 4), u"ab"},
      {"trim: U+0021 stays", Trim, u"!a!", u"!a!"},
      {"trim: blanks inside stay", Trim, u" a  b ", u"a  b"},
      {"trim: no-break space stays", Trim, u"\u00a0a\u00a0", u"\u00a0a\u00a0"},
      {"trim: ideographic space stays", Trim, u"\u3000a", u"\u3000a"},
      {"trim: DEL stays", Trim, u"\u007fa\u007f", u"\u007fa\u007f"},
      {"trim: only blanks", Trim, u" \t\r\n ", u""},
      {"upper: empty", UpperAscii, u"", u""},
      {"upper: mixed case", UpperAscii, u"eIn", u"EIN"},
      {"upper: the neighbours of a..z stay", UpperAscii, u"`{@[", u"`{@["},
      {"upper: umlauts stay", UpperAscii, u"äöü", u"äöü"},
      {"upper: sharp s stays", UpperAscii, u"ß", u"ß"},
      {"upper: dotless i stays, i becomes I", UpperAscii, u"\u0131i", u"\u0131I"},
      {"upper: the fi ligature stays", UpperAscii, u"\ufb01", u"\ufb01"},
      {"upper: fullwidth a stays", UpperAscii, u"\uff41", u"\uff41"},
      {"upper: digits and blanks stay", UpperAscii, u"a 1\tb", u"A 1\tB"},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.what);
    // SCOPED_TRACE adds c.what to a failure here, because the loop gives every row the same line.
    EXPECT_EQ(c.rule(c.in), c.out);
  }
}

}  // namespace
}  // namespace kelvo
