// The version resource of the built KelvoUSB-C.exe, read back through the
// system's version functions under wine.
#include <gtest/gtest.h>

#include "testing/wine/simulated_boxes_under_wine.h"

namespace kelvo::wine {
namespace {

using VersionResourceUnderWine = SimulatedBoxesUnderWine;

TEST_F(VersionResourceUnderWine, ReadsV24AndTheGermanDescription) {
  const WineRun run = Tool("version-probe.exe", {"KelvoUSB-C.exe"});
  ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
  EXPECT_EQ(run.output,
            "version-text=V2.4\n"
            "file-version=2.4.0.0\n"
            "product-version=1.0.0.0\n"
            "file-description=Service-Software f\xC3\xBCr USB-Devices\n");
}

}  // namespace
}  // namespace kelvo::wine
