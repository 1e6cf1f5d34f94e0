// Where the hint window goes relative to the pointer and the work area.
#include "toolkit/hint_placement.h"

#include <gtest/gtest.h>

#include <ostream>

namespace kelvo::toolkit {
namespace {

// A 1280 × 1024 screen with a 40-pixel task bar at the bottom, a 32-pixel
// cursor (the arrow reaches 21 pixels below its tip), a 120 × 30 hint.
constexpr Rect kWork{0, 0, 1280, 984};
constexpr Size kHint{120, 30};
constexpr int kCursor = 32;

struct PlacementCase {
  const char* name;
  Point pointer;
  Rect work;
  Size hint;
  Point expected;
};

void PrintTo(const PlacementCase& c, std::ostream* out) { *out << c.name; }

class HintPlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(HintPlacement, PlacesTheHintByTheRule) {
  const PlacementCase& c = GetParam();
  EXPECT_EQ(PlaceHint({c.pointer, c.hint, c.work, kCursor}), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HintPlacement,
    ::testing::Values(
        PlacementCase{"below the arrow", {400, 300}, kWork, kHint, {400, 321}},
        PlacementCase{"just fits below", {400, 933}, kWork, kHint, {400, 954}},
        PlacementCase{"flipped above: no room below", {400, 934}, kWork, kHint, {400, 902}},
        PlacementCase{"flipped above at the bottom edge", {400, 983}, kWork, kHint, {400, 951}},
        PlacementCase{"pushed left at the right edge", {1250, 300}, kWork, kHint, {1160, 321}},
        PlacementCase{"right edge and flipped", {1279, 970}, kWork, kHint, {1160, 938}},
        PlacementCase{"kept at the top of a work area too low for it",
                      {10, 5}, Rect{0, 0, 1280, 40}, kHint, {10, 0}},
        PlacementCase{"left edge wins for a hint wider than the area",
                      {50, 300}, Rect{0, 0, 100, 984}, kHint, {0, 321}},
        PlacementCase{"a second screen to the right, task bar on top",
                      {1300, 500}, Rect{1280, 40, 1024, 728}, kHint, {1300, 521}},
        PlacementCase{"left of a second screen's area is clamped into it",
                      {1270, 500}, Rect{1280, 40, 1024, 728}, kHint, {1280, 521}}));

}  // namespace
}  // namespace kelvo::toolkit
