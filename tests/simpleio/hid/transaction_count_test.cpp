// The library adds no HID transaction to the program's main paths beyond
// one per library call that needs the chip, the read-back of writes
// excepted; enumeration, selection and the connection query cost none.
#include <gtest/gtest.h>

#include "tests/simpleio/hid/transaction_paths.h"

namespace kelvo::hid {
namespace {

using testing::PathCost;

class MainPaths : public ::testing::TestWithParam<int> {};

TEST_P(MainPaths, CostExactlyTheLowerBound) {
  for (const PathCost& cost : testing::MainPathCosts(GetParam())) {
    EXPECT_EQ(cost.transactions, cost.lowerBound) << cost.path;
  }
}

TEST_P(MainPaths, AliasWriteCostsItsReadBackAndNothingMore) {
  const std::vector<PathCost> costs = testing::AliasWriteCosts(GetParam());
  EXPECT_EQ(costs[0].transactions, 2 * costs[0].lowerBound);  // each write read back
  EXPECT_EQ(costs[1].transactions, costs[1].lowerBound + 22);
}

// Before CONFIGURE the chip is read (to keep what the arguments do not
// set), after it the configuration is read back and the load pins are set
// again.
TEST_P(MainPaths, ConfigurationCostsFourTransactions) {
  EXPECT_EQ(testing::AliasWriteCosts(GetParam())[2].transactions, 4u);
}

INSTANTIATE_TEST_SUITE_P(Boxes, MainPaths, ::testing::Values(1, 2, 8));

}  // namespace
}  // namespace kelvo::hid
