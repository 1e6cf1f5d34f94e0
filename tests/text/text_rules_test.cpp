// The text rules hold whatever the system's language: trimming takes only
// U+0000..U+0020 off the ends, upper-casing maps only a..z.
#include <gtest/gtest.h>

#include "text/text_rules.h"

namespace kelvo {
namespace {

struct RuleCase {
  const char* what;
  std::u16string in;
  std::u16string out;
};

TEST(TextRules, TrimTakesOnlyU0000ToU0020OffBothEnds) {
  const RuleCase cases[] = {
      {"empty", u"", u""},
      {"nothing to trim", u"Büro-KL3", u"Büro-KL3"},
      {"blanks at both ends", u"  Büro-KL3 ", u"Büro-KL3"},
      {"tab, CR, LF and U+0001", u"\t\r\n\u0001ab\u0001\n", u"ab"},
      {"U+0000 at both ends", std::u16string(u"\0ab\0", 4), u"ab"},
      {"U+0020, the last one trimmed", u" a ", u"a"},
      {"U+0021 stays", u"!a!", u"!a!"},
      {"blanks inside stay", u" a  b ", u"a  b"},
      {"no-break space stays", u"\u00a0a\u00a0", u"\u00a0a\u00a0"},
      {"ideographic space stays", u"\u3000a", u"\u3000a"},
      {"DEL stays", u"\u007fa\u007f", u"\u007fa\u007f"},
      {"only blanks", u" \t\r\n ", u""},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Trim(c.in), c.out);
  }
}

TEST(TextRules, UpperAsciiMapsOnlyAToZ) {
  const RuleCase cases[] = {
      {"empty", u"", u""},
      {"a word", u"reset", u"RESET"},
      {"mixed case", u"eIn", u"EIN"},
      {"letters around a..z stay", u"`{@[", u"`{@["},
      {"umlauts stay", u"äöü", u"äöü"},
      {"sharp s stays", u"ß", u"ß"},
      {"dotless i stays, i becomes I", u"\u0131i", u"\u0131I"},
      {"the fi ligature stays", u"\ufb01", u"\ufb01"},
      {"fullwidth a stays", u"\uff41", u"\uff41"},
      {"digits and blanks stay", u"a 1\tb", u"A 1\tB"},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(UpperAscii(c.in), c.out);
  }
}

}  // namespace
}  // namespace kelvo
