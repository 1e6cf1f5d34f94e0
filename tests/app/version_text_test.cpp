/*
 * Checks that the version text takes the high 16 bits of the file version as major and the low 16
 * as minor, so (2<<16)|4 gives V2.4, and that the build's fixed version strings are set.
 */
#include "app/version_text.h"

#include <gtest/gtest.h>

#include "app/version.h"

namespace kelvo {
namespace {

TEST(VersionText, ShowsMajorAndMinorOfTheFileVersion) {
  EXPECT_EQ(FormatVersionText((2u << 16) | 4u), u"V2.4");
  EXPECT_EQ(FormatVersionText((10u << 16) | 0u), u"V10.0");
  EXPECT_EQ(FormatVersionText(0xFFFFFFFFu), u"V65535.65535");
}

TEST(VersionText, TheBuildCarriesFileVersion240) {
  EXPECT_STREQ(KELVO_FILE_VERSION_TEXT, "2.4.0.0");
  EXPECT_STREQ(KELVO_PRODUCT_VERSION_TEXT, "1.0.0.0");
}

}  // namespace
}  // namespace kelvo
