/*
 * Checks switching one already selected fake box through a recording io: on sets pin 3 and then
 * clears pin 4, off clears both, in that order. Two reading rules are compared on forced pin
 * values: IsSwitchedOn and ReadSwitchPins treat the box as on only when pin 3 reads 1 and pin 4
 * reads 0, and ReadSwitchPins gives no level when either read is negative, while SwitchStateText
 * looks at pin 3 alone.
 */
#include "device/switching.h"

#include <gtest/gtest.h>

#include "testing/recording_simple_io.h"
#include "testing/fake_boxes.h"

namespace kelvo {
namespace {

using testing::FakeBox;
using testing::FakeBoxes;

class Switching : public ::testing::Test {
 protected:
  FakeBoxes boxes = FakeBoxes::WithSelectedBox(FakeBox{});
  RecordingSimpleIo io{boxes};
};

TEST_F(Switching, OnDrivesPin3HighAndPin4Low) {
  boxes.boxes[0].latches = 0x10;  // pin 4 high before
  SwitchOn(io);
  EXPECT_EQ(io.Calls(), (std::vector<std::string>{"SetPin(3) = 0", "ClearPin(4) = 0"}));
  // 0x08 is pin 3's latch alone: pin 3 set, pin 4 cleared.
  EXPECT_EQ(boxes.boxes[0].latches, 0x08);
}

TEST_F(Switching, OffDrivesBothLow) {
  boxes.boxes[0].latches = 0x18;
  SwitchOff(io);
  EXPECT_EQ(io.Calls(), (std::vector<std::string>{"ClearPin(3) = 0", "ClearPin(4) = 0"}));
  EXPECT_EQ(boxes.boxes[0].latches, 0x00);
}

struct Reading {
  std::int32_t pin3;
  std::int32_t pin4;
  bool switchedOn;       // the command line's rule
  const char16_t* text;  // the window's rule
};

class StateRules : public Switching, public ::testing::WithParamInterface<Reading> {};

TEST_P(StateRules, CommandLineAndWindowReadTheirOwnWay) {
  // forcedReads makes ReadPinValue return these values, including 2 and negative ones.
  boxes.boxes[0].forcedReads = {{3, GetParam().pin3}, {4, GetParam().pin4}};
  EXPECT_EQ(IsSwitchedOn(io), GetParam().switchedOn);
  EXPECT_EQ(SwitchStateText(io), GetParam().text);
  // IsSwitchedOn reads pins 3 and 4, then SwitchStateText reads pin 3 only, hence three reads.
  EXPECT_EQ(io.Calls(), (std::vector<std::string>{
                            "ReadPinValue(3) = " + std::to_string(GetParam().pin3),
                            "ReadPinValue(4) = " + std::to_string(GetParam().pin4),
                            "ReadPinValue(3) = " + std::to_string(GetParam().pin3)}));
}

// The window says OFF only when pin 3 reads 0; a 2 or a failed -1 still shows ON, and pin 4 never
// changes the text.
INSTANTIATE_TEST_SUITE_P(Pins, StateRules,
                         ::testing::Values(Reading{1, 0, true, u"ON"}, Reading{1, 1, false, u"ON"},
                                           Reading{0, 0, false, u"OFF"}, Reading{0, 1, false, u"OFF"},
                                           Reading{2, 0, false, u"ON"}, Reading{-1, 0, false, u"ON"},
                                           Reading{1, -1, false, u"ON"}));

struct PinCase {
  std::int32_t pin3;
  std::int32_t pin4;
  PinReading reading;
};

class PinRule : public Switching, public ::testing::WithParamInterface<PinCase> {};

// The rule the command line and the service share; a failed read is no
// level, and the command line takes it as off.
TEST_P(PinRule, OnOnlyForOneAndZeroAndNoReadingWhenAReadFails) {
  boxes.boxes[0].forcedReads = {{3, GetParam().pin3}, {4, GetParam().pin4}};
  EXPECT_EQ(ReadSwitchPins(io), GetParam().reading);
  // Pin 4 is read even when pin 3's read has already failed.
  EXPECT_EQ(io.Calls(), (std::vector<std::string>{
                            "ReadPinValue(3) = " + std::to_string(GetParam().pin3),
                            "ReadPinValue(4) = " + std::to_string(GetParam().pin4)}));
  EXPECT_EQ(IsSwitchedOn(io), GetParam().reading.value_or(false));
}

INSTANTIATE_TEST_SUITE_P(Pins, PinRule,
                         ::testing::Values(PinCase{1, 0, true}, PinCase{1, 1, false},
                                           PinCase{0, 0, false}, PinCase{2, 0, false},
                                           PinCase{-1, 0, std::nullopt},
                                           PinCase{1, -1, std::nullopt},
                                           PinCase{-3, -3, std::nullopt}));

}  // namespace
}  // namespace kelvo
