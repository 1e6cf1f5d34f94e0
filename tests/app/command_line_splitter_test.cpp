/*
 * Checks how a raw Windows command line and a UTF-8 argv are cut into arguments. In every case the
 * first piece, the program path, is left out of the result. Quotes group blanks, and empty quoted
 * pieces vanish. Argv elements are decoded from UTF-8, and empty ones are skipped.
 */
#include "app/command_line_splitter.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

using Pieces = std::vector<std::u16string>;

// One table row: name becomes the test's name suffix, line is the whole command line with the
// program, and arguments is what must come out after the program.
struct SplitCase {
  const char* name;
  std::u16string line;
  Pieces arguments;
};

class SplitRawLine : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitRawLine, CutsByTheProgramsRules) {
  EXPECT_EQ(SplitCommandLine(GetParam().line), GetParam().arguments);
}

// In the TripleQuote rows, three quotes open a quoted stretch that holds the text after them, so p
// a """ b gives a and " b", while a stretch left unclosed and empty adds nothing. NulEndsTheLine
// builds its string with an explicit length of 7 so the embedded NUL survives and everything after
// it is ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitRawLine,
    ::testing::Values(
        SplitCase{"NoArguments", u"KelvoUSB-C.exe", {}},
        SplitCase{"QuotedProgramPath", u"\"C:\\Program Files\\KelvoUSB-C.exe\" a b", {u"a", u"b"}},
        SplitCase{"TwoArguments", u"KelvoUSB-C.exe Büro-KL3 ON", {u"Büro-KL3", u"ON"}},
        SplitCase{"ControlCharactersSeparate", u"p\x01" u"a\tb\x1f" u"c", {u"a", u"b", u"c"}},
        SplitCase{"QuotedBlanksInside", u"p \"Büro KL3\" on", {u"Büro KL3", u"on"}},
        SplitCase{"QuotesInsideAnArgument", u"p B\"ü ro\"-KL3 \"o\"n", {u"Bü ro-KL3", u"on"}},
        SplitCase{"UnclosedQuoteRunsToTheEnd", u"p \"a b c", {u"a b c"}},
        SplitCase{"EmptyQuotedBefore", u"p \"\" a b", {u"a", u"b"}},
        SplitCase{"EmptyQuotedBetween", u"p a \"\" b", {u"a", u"b"}},
        SplitCase{"EmptyQuotedAfter", u"p a b \"\"", {u"a", u"b"}},
        SplitCase{"EmptyQuotedGluedToArgument", u"p \"\"a b", {u"a", u"b"}},
        SplitCase{"OneArgumentPlusEmptyQuoted", u"p a \"\"", {u"a"}},
        SplitCase{"QuotedBlankCounts", u"p \" \" on", {u" ", u"on"}},
        SplitCase{"QuotedBlanksAroundCommand", u"p a \" on\"", {u"a", u" on"}},
        SplitCase{"ThreeArguments", u"p a b c", {u"a", u"b", u"c"}},
        SplitCase{"TrailingSeparators", u"p a b   \t", {u"a", u"b"}},
        SplitCase{"NulEndsTheLine", std::u16string(u"p a\0b c", 7), {u"a"}},
        SplitCase{"TripleQuoteOpensAStretch", u"p a \"\"\" b", {u"a", u" b"}},
        SplitCase{"TripleQuoteBeforeABlank", u"p a \"\"\" ", {u"a", u" "}},
        SplitCase{"UnclosedEmptyStretchEndsCounting", u"p a \"\"\"", {u"a"}},
        SplitCase{"EmptyLine", u"", {}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(SplitArgv, DecodesUtf8AndSkipsEmptyElements) {
  // Element 0 is the program name and is not returned; the two bytes C3 BC are the UTF-8 form of
  // ü.
  const char* argv[] = {"kelvousb-c", "", "B\xc3\xbcro-KL3", "", "on", ""};
  EXPECT_EQ(ArgumentsFromArgv(6, argv), (Pieces{u"Büro-KL3", u"on"}));
}

TEST(SplitArgv, KeepsBlanksQuotesAndInvalidBytesAsTheyAre) {
  // The lone byte FF is not valid UTF-8 and becomes U+FFFD, while the blank and the quotes stay as
  // written, unlike in the raw-line splitter.
  const char* argv[] = {"kelvousb-c", " ", "\"x\"", "a\xff" "b"};
  EXPECT_EQ(ArgumentsFromArgv(4, argv), (Pieces{u" ", u"\"x\"", u"a\ufffdb"}));
}

TEST(SplitArgv, VeryLongArgumentIsPassedWhole) {
  // 100000 characters, to show that no length limit shortens an argument.
  const std::string longArgument(100000, 'x');
  const char* argv[] = {"kelvousb-c", longArgument.c_str()};
  const Pieces pieces = ArgumentsFromArgv(2, argv);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].size(), 100000u);
}

}  // namespace
}  // namespace kelvo
