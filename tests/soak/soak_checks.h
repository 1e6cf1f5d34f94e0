#pragma once
// What every soak of one bus file must show afterwards, on Linux and under
// wine alike: no violation, and enough kills, acknowledged writes and added
// boxes that the run meant something; beside the bus only its lock and its
// journal (a temporary file a killed writer left must be gone once the next
// change went through). The seed goes to the output first, so that a failed
// run can be repeated.
#include <gtest/gtest.h>

#include <iostream>

#include "tests/soak/soak_driver.h"

namespace kelvo::soak {

inline void ExpectTheBusHeld(const SoakPlan& plan, const SoakFigures& figures) {
  std::cout << "seed " << plan.seed << "\n" << Describe(figures);
  for (const std::string& violation : figures.violations) ADD_FAILURE() << violation;
  EXPECT_GT(figures.kills, 0);
  EXPECT_GT(figures.eepromWritesAcknowledged, 0);
  EXPECT_GT(figures.boxesAdded, 0);
  EXPECT_TRUE(figures.leftFiles.empty()) << "left beside the bus: " << ::testing::PrintToString(figures.leftFiles);
}

}  // namespace kelvo::soak
