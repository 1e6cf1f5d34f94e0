// Design pixels (96 dpi) against display pixels at other settings.
#include "toolkit/win32/dpi_scale.h"

#include <gtest/gtest.h>

namespace kelvo::toolkit::win32 {
namespace {

struct ScaleCase {
  int dpi;
  int design;
  int device;  // nearest, halves away from zero
};

class DpiScaling : public ::testing::TestWithParam<ScaleCase> {};

// At 120 dpi, 433 × 1.25 = 541.25 rounds to 541. At 144 dpi, 433 × 1.5 = 649.5 rounds to 650, and
// −12 gives −18, rounding halves away from zero.
TEST_P(DpiScaling, ScalesDesignPixelsToTheNearestDisplayPixel) {
  const ScaleCase c = GetParam();
  EXPECT_EQ(DpiScale(c.dpi).ToDevice(c.design), c.device);
}

TEST_P(DpiScaling, ScalesBackToTheDesign) {
  const ScaleCase c = GetParam();
  EXPECT_EQ(DpiScale(c.dpi).ToDesign(c.device), c.design);
}

INSTANTIATE_TEST_SUITE_P(Settings, DpiScaling,
                         ::testing::Values(ScaleCase{96, 433, 433}, ScaleCase{120, 433, 541},
                                           ScaleCase{144, 433, 650}, ScaleCase{192, 433, 866},
                                           ScaleCase{120, 12, 15}, ScaleCase{144, 12, 18},
                                           ScaleCase{144, -12, -18}, ScaleCase{120, 0, 0}));

// A zero or negative dpi acts as 96, so device and design pixels are equal.
TEST(DpiScale, TakesAnUnknownDpiAsNinetySix) {
  EXPECT_EQ(DpiScale(0).Dpi(), 96);
  EXPECT_EQ(DpiScale(-1).ToDevice(724), 724);
}

// At 120 dpi, 22 × 0.8 = 17.6 and 18 × 0.8 = 14.4 round up to 18 and 15. An exact 16 from 20 stays
// 16, and 96 dpi leaves sizes unchanged.
TEST(DpiScale, RoundsMeasuredSizesUpSoThatTheTextFits) {
  const DpiScale scale(120);
  EXPECT_EQ(scale.ToDesignCeil(Size{22, 18}), (Size{18, 15}));
  EXPECT_EQ(scale.ToDesign(22), 18);
  EXPECT_EQ(scale.ToDesignCeil(20), 16);
  EXPECT_EQ(DpiScale(96).ToDesignCeil(Size{21, 14}), (Size{21, 14}));
}

// Each of the four numbers rounds separately. For example, 417 × 1.25 = 521.25 gives 521, and 122
// × 1.25 = 152.5 gives 153.
TEST(DpiScale, ScalesEachEdgeOfARectangleOnItsOwn) {
  EXPECT_EQ(DpiScale(120).ToDevice(Rect{8, 8, 417, 497}), (Rect{10, 10, 521, 621}));
  EXPECT_EQ(DpiScale(120).ToDevice(Rect{20, 57, 122, 31}), (Rect{25, 71, 153, 39}));
}

}  // namespace
}  // namespace kelvo::toolkit::win32
