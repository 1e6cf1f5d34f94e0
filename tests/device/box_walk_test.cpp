/*
 * Checks how enumerating and walking the boxes drives the device library, using fake boxes behind
 * an io that records each call as "Name(args) = result" and a clock that records sleeps.
 * EnumerateBoxes initialises the library and returns the box count. VisitBoxes selects each index
 * in turn, hands the callback the index and whether selection succeeded, and selects device 0
 * again only when the walk runs to its end. SwitchEveryBox is checked on top of that walk in both
 * directions.
 */
#include "device/box_walk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/fake_boxes.h"
#include "testing/recording_simple_io.h"
#include "testing/virtual_clock.h"

namespace kelvo {
namespace {

using testing::FakeBox;
using testing::FakeBoxes;
using Calls = std::vector<std::string>;

// Three boxes, the middle one refusing its selection.
class BoxWalk : public ::testing::Test {
 protected:
  // Box 1's selectFails makes its SelectDevice return -2, so every walk here meets one refused box
  // between two selectable ones.
  BoxWalk() {
    boxes.boxes = {FakeBox{}, FakeBox{}, FakeBox{}};
    boxes.boxes[1].selectFails = true;
  }
  FakeBoxes boxes;
  // Declared after boxes, so io is built from an already constructed boxes; the constructor body
  // fills in the boxes afterwards.
  RecordingSimpleIo io{boxes};
  VirtualClock clock;
};

TEST_F(BoxWalk, EnumeratesWithTheBoxesIdsAndCounts) {
  EXPECT_EQ(EnumerateBoxes(io), 3);
  EXPECT_EQ(io.Calls(), (Calls{"InitMCP2200(1240, 223) = 0", "IsConnected() = 0",
                               "GetNoOfDevices() = 3"}));
}

TEST_F(BoxWalk, SelectsEachQueriesTheConnectionAndSelectsDeviceZeroAgain) {
  std::vector<std::pair<DeviceIndex, bool>> visited;
  const bool walked = VisitBoxes(io, EnumerateBoxes(io), [&](DeviceIndex index, bool selected) {
    visited.emplace_back(index, selected);
    // Shows which device the library still has selected: after the refused SelectDevice(1) it
    // reports 0, the selection made before.
    io.GetSelectedDevice();
    return WalkStep::kNext;
  });
  EXPECT_TRUE(walked);
  // The refused box is still visited, with selected false, rather than skipped.
  EXPECT_EQ(visited, (std::vector<std::pair<DeviceIndex, bool>>{{0, true}, {1, false}, {2, true}}));
  EXPECT_EQ(io.Calls(),
            (Calls{"InitMCP2200(1240, 223) = 0", "IsConnected() = 0", "GetNoOfDevices() = 3",
                   "SelectDevice(0) = 0", "IsConnected() = 1", "GetSelectedDevice() = 0",
                   "SelectDevice(1) = -2", "IsConnected() = 1", "GetSelectedDevice() = 0",
                   "SelectDevice(2) = 0", "IsConnected() = 1", "GetSelectedDevice() = 2",
                   "SelectDevice(0) = 0"}));
}

TEST_F(BoxWalk, AStopEndsTheWalkWithoutSelectingDeviceZero) {
  int visits = 0;
  // Passing the count 3 directly skips enumeration, so the recorded calls start at the first
  // SelectDevice.
  const bool walked = VisitBoxes(io, 3, [&](DeviceIndex index, bool) {
    ++visits;
    return index == 1 ? WalkStep::kStop : WalkStep::kNext;
  });
  EXPECT_FALSE(walked);
  // Index 1 returns kStop, so index 2 is never selected and VisitBoxes returns false.
  EXPECT_EQ(visits, 2);
  EXPECT_EQ(io.Calls(), (Calls{"SelectDevice(0) = 0", "IsConnected() = 1", "SelectDevice(1) = -2",
                               "IsConnected() = 1"}));
}

TEST_F(BoxWalk, NoBoxesSelectNothing) {
  // A negative count is handled like zero: no call reaches the library and the walk counts as
  // finished.
  for (const std::int32_t count : {0, -1}) {
    io.ClearCalls();
    EXPECT_TRUE(VisitBoxes(io, count, [](DeviceIndex, bool) {
      ADD_FAILURE() << "visited without a box";
      return WalkStep::kNext;
    }));
    EXPECT_EQ(io.Calls(), Calls{}) << count;
  }
}

struct EveryBoxCase {
  SwitchDirection direction;
  std::vector<std::string> switchCalls;  // what switches one box
  std::vector<std::uint32_t> sleeps;
  std::uint8_t latches;                  // of each box switched
};

class SwitchingEveryBox : public BoxWalk, public ::testing::WithParamInterface<EveryBoxCase> {};

// A box that cannot be selected is passed over and is not waited for.
TEST_P(SwitchingEveryBox, SwitchesEachSelectedBoxAndWaitsOnlyAfterSwitchingOn) {
  const EveryBoxCase& c = GetParam();
  // 0x10 is pin 4's latch; box 1 still holding 0x10 at the end shows it was never switched.
  for (FakeBox& box : boxes.boxes) box.latches = 0x10;
  SwitchEveryBox(io, c.direction, clock);
  Calls expected{"InitMCP2200(1240, 223) = 0", "IsConnected() = 0", "GetNoOfDevices() = 3"};
  for (int index : {0, 1, 2}) {
    const bool selectable = index != 1;
    expected.push_back("SelectDevice(" + std::to_string(index) + ") = " + (selectable ? "0" : "-2"));
    expected.push_back("IsConnected() = 1");
    // Only a selected box gets the second IsConnected and the switch calls; the IsConnected after
    // them follows every box.
    if (selectable) {
      expected.push_back("IsConnected() = 1");
      expected.insert(expected.end(), c.switchCalls.begin(), c.switchCalls.end());
    }
    expected.push_back("IsConnected() = 1");
  }
  expected.push_back("SelectDevice(0) = 0");
  EXPECT_EQ(io.Calls(), expected);
  // Switching on sleeps kSwitchOnStaggerMs once per switched box, twice here with none for box 1;
  // switching off never sleeps.
  EXPECT_EQ(clock.Sleeps(), c.sleeps);
  EXPECT_EQ(boxes.boxes[0].latches, c.latches);
  EXPECT_EQ(boxes.boxes[1].latches, 0x10);
  EXPECT_EQ(boxes.boxes[2].latches, c.latches);
}

INSTANTIATE_TEST_SUITE_P(
    Directions, SwitchingEveryBox,
    ::testing::Values(EveryBoxCase{SwitchDirection::kOn,
                                   {"SetPin(3) = 0", "ClearPin(4) = 0"},
                                   {kSwitchOnStaggerMs, kSwitchOnStaggerMs},
                                   0x08},
                      EveryBoxCase{SwitchDirection::kOff,
                                   {"ClearPin(3) = 0", "ClearPin(4) = 0"},
                                   {},
                                   0x00}));

}  // namespace
}  // namespace kelvo
