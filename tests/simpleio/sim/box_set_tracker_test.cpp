/*
 * Tests BoxSetTracker, which remembers the bus's set of boxes and on each Look reports whether
 * boxes arrived, left or neither. Each case changes a two-box bus and then looks twice. The second
 * look must give kNone, because Look takes the new set as its reference. Pin and EEPROM changes on
 * boxes already present must not count as a change.
 */
#include "simpleio/sim/box_set_tracker.h"

#include <gtest/gtest.h>

#include <functional>

namespace kelvo::sim {
namespace {

struct TrackerCase {
  const char* label;
  std::function<void(SimBus&)> change;
  DeviceChange expected;
};

class BoxSetTrackerTest : public ::testing::TestWithParam<TrackerCase> {};

TEST_P(BoxSetTrackerTest, ReportsOnlyBoxesComingAndGoing) {
  SimBus bus;
  AddBox(bus, u"eins");
  AddBox(bus, u"zwei");
  BoxSetTracker tracker(bus);
  GetParam().change(bus);
  EXPECT_EQ(tracker.Look(bus), GetParam().expected);
  EXPECT_EQ(tracker.Look(bus), DeviceChange::kNone) << "the same set again";
}

INSTANTIATE_TEST_SUITE_P(
    Changes, BoxSetTrackerTest,
    ::testing::Values(
        TrackerCase{"Plugged", [](SimBus& bus) { AddBox(bus, u"drei"); }, DeviceChange::kArrived},
        TrackerCase{"Pulled", [](SimBus& bus) { bus.chips.erase(bus.chips.begin()); },
                    DeviceChange::kRemoved},
        TrackerCase{"Replaced",
                    [](SimBus& bus) {
                      // A box that comes back with the same alias is still expected to count as an
                      // arrival, not as no change.
                      bus.chips.erase(bus.chips.begin());
                      AddBox(bus, u"eins");
                    },
                    DeviceChange::kArrived},
        TrackerCase{"PinSet", [](SimBus& bus) { bus.chips[0].latches = 0x08; },
                    DeviceChange::kNone},
        TrackerCase{"EepromWritten", [](SimBus& bus) { bus.chips[1].eeprom[230] = 'X'; },
                    DeviceChange::kNone},
        TrackerCase{"Untouched", [](SimBus&) {}, DeviceChange::kNone}),
    [](const auto& param) { return std::string(param.param.label); });

}  // namespace
}  // namespace kelvo::sim
