// Lines on screen: where a text breaks, and what a backend may append.
#include "toolkit/display_lines.h"

#include <gtest/gtest.h>

#include <ostream>

namespace kelvo::toolkit {
namespace {

using Lines = std::vector<std::u16string>;

TEST(DisplayLines, BreakAtCrLfALoneCrAndALoneLf) {
  EXPECT_EQ(SplitDisplayLines(u"a\r\nb\rc\nd"), (Lines{u"a", u"b", u"c", u"d"}));
  // An empty text is one empty line, and a trailing line break adds an empty last line.
  EXPECT_EQ(SplitDisplayLines(u""), (Lines{u""}));
  EXPECT_EQ(SplitDisplayLines(u"a\r\n"), (Lines{u"a", u""}));
}

struct AppendCase {
  const char* name;
  Lines shown;
  Lines now;
  // Index in now of the first line to append. It is shown.size() when now begins with every shown
  // line unchanged, and nullopt when it does not; a shown line that changed or went, or a cleared
  // list, gives nullopt.
  std::optional<std::size_t> firstNew;
};

// Lets gtest print the case's name for a failing case.
void PrintTo(const AppendCase& c, std::ostream* out) { *out << c.name; }

class Appending : public ::testing::TestWithParam<AppendCase> {};

TEST_P(Appending, OnlyWhatFollowsEveryShownLineIsAppended) {
  EXPECT_EQ(FirstAppended(GetParam().shown, GetParam().now), GetParam().firstNew);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Appending,
    ::testing::Values(AppendCase{"lines added behind", {u"a"}, {u"a", u"b", u"c"}, 1},
                      AppendCase{"nothing shown yet", {}, {u"a"}, 0},
                      AppendCase{"nothing new", {u"a", u"b"}, {u"a", u"b"}, 2},
                      AppendCase{"a shown line changed", {u"a", u"b"}, {u"a", u"x", u"c"},
                                 std::nullopt},
                      AppendCase{"lines went", {u"a", u"b"}, {u"a"}, std::nullopt},
                      AppendCase{"cleared", {u"a"}, {}, std::nullopt}));

}  // namespace
}  // namespace kelvo::toolkit
