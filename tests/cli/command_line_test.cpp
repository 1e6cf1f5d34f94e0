/*
 * Runs RunCommandLine against fake boxes and a virtual clock. It checks the exit code, each box's
 * latch byte afterwards, the waits and, in some tests, the exact order of library calls. The
 * parameterized tables cover command words, alias matching and the ALL form. Other tests swap in
 * an IO that fails selection or a clock that unplugs boxes, to reach failures in the middle of a
 * command. The fake boxes serve directly as the IO, or through a RecordingSimpleIo when the call
 * log is checked.
 */
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <functional>

#include "cli/exit_codes.h"
#include "testing/recording_simple_io.h"
#include "testing/virtual_clock.h"
#include "testing/fake_boxes.h"
#include "testing/forwarding_simple_io.h"

namespace kelvo {
namespace {

using testing::FakeBox;
using testing::FakeBoxes;

// Latch byte of a switched-on box: bit 3 set for pin 3 high, pin 4 low; kOff leaves both pins low.
constexpr std::uint8_t kOn = 0x08;  // pin 3 high, pin 4 low
constexpr std::uint8_t kOff = 0x00;

// arrange fills the boxes before the run; latchesAfter holds one latch byte per box in index
// order, and sleeps holds the milliseconds passed to the clock, in order.
struct CliCase {
  const char* name;
  std::function<void(FakeBoxes&)> arrange;
  std::u16string first;
  std::u16string second;
  int exitCode;
  std::vector<std::uint8_t> latchesAfter;  // one per box
  std::vector<std::uint32_t> sleeps;
};

FakeBox Box(std::u16string_view alias, std::uint8_t latches) {
  FakeBox box = FakeBox::WithAlias(alias);
  box.latches = latches;
  return box;
}

void TwoBoxes(FakeBoxes& f) {
  f.boxes = {Box(u"Büro-KL3", kOff), Box(u"Lager", kOn)};
}

void ThreeOffBoxes(FakeBoxes& f) { f.boxes = {Box(u"a", kOff), Box(u"b", kOff), Box(u"c", kOff)}; }
void ThreeOnBoxes(FakeBoxes& f) { f.boxes = {Box(u"a", kOn), Box(u"b", kOn), Box(u"c", kOn)}; }

class CommandLine : public ::testing::TestWithParam<CliCase> {};

TEST_P(CommandLine, EndsWithItsExitCodeAndSwitchesWhatItNames) {
  const CliCase& c = GetParam();
  FakeBoxes boxes;
  c.arrange(boxes);
  VirtualClock clock;
  EXPECT_EQ(RunCommandLine(boxes, clock, c.first, c.second), c.exitCode);
  std::vector<std::uint8_t> latches;
  for (const FakeBox& box : boxes.boxes) latches.push_back(box.latches);
  EXPECT_EQ(latches, c.latchesAfter);
  EXPECT_EQ(clock.Sleeps(), c.sleeps);
}

// Empty: the command must not wait at all.
const std::vector<std::uint32_t> kNoWait;

// Exit codes here: 10 after off or a status that finds the box off, 11 after on or a status that
// finds it on, 12 after reset, 20 for an unknown word. Words match in any letter case but
// otherwise exactly: no trimming, no full-width or look-alike letters. reset leaves an on box on
// after a single 5000 ms wait.
INSTANTIATE_TEST_SUITE_P(
    Words, CommandLine,
    ::testing::Values(
        CliCase{"on", TwoBoxes, u"Büro-KL3", u"on", 11, {kOn, kOn}, kNoWait},
        CliCase{"On", TwoBoxes, u"Büro-KL3", u"On", 11, {kOn, kOn}, kNoWait},
        CliCase{"oN", TwoBoxes, u"Büro-KL3", u"oN", 11, {kOn, kOn}, kNoWait},
        CliCase{"ein", TwoBoxes, u"Büro-KL3", u"ein", 11, {kOn, kOn}, kNoWait},
        CliCase{"Ein", TwoBoxes, u"Büro-KL3", u"Ein", 11, {kOn, kOn}, kNoWait},
        CliCase{"one", TwoBoxes, u"Büro-KL3", u"1", 11, {kOn, kOn}, kNoWait},
        CliCase{"aus", TwoBoxes, u"Lager", u"aus", 10, {kOff, kOff}, kNoWait},
        CliCase{"Off", TwoBoxes, u"Lager", u"Off", 10, {kOff, kOff}, kNoWait},
        CliCase{"zero", TwoBoxes, u"Lager", u"0", 10, {kOff, kOff}, kNoWait},
        CliCase{"reset", TwoBoxes, u"Lager", u"reset", 12, {kOff, kOn}, {5000}},
        CliCase{"Status", TwoBoxes, u"Lager", u"Status", 11, {kOff, kOn}, kNoWait},
        CliCase{"statusQuestion", TwoBoxes, u"Büro-KL3", u"status?", 10, {kOff, kOn}, kNoWait},
        CliCase{"question", TwoBoxes, u"Lager", u"?", 11, {kOff, kOn}, kNoWait},
        CliCase{"unknownWord", TwoBoxes, u"Lager", u"an", 20, {kOff, kOn}, kNoWait},
        CliCase{"commandNotTrimmed", TwoBoxes, u"Lager", u" on", 20, {kOff, kOn}, kNoWait},
        CliCase{"commandTrailingBlank", TwoBoxes, u"Lager", u"off ", 20, {kOff, kOn}, kNoWait},
        CliCase{"fullWidthLetters", TwoBoxes, u"Lager", u"\uff2f\uff26\uff26", 20, {kOff, kOn}, kNoWait},
        CliCase{"accentedLookAlike", TwoBoxes, u"Lager", u"\u00f6n", 20, {kOff, kOn}, kNoWait},
        CliCase{"dotlessI", TwoBoxes, u"Büro-KL3", u"e\u0131n", 20, {kOff, kOn}, kNoWait}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Aliases are compared case-sensitively after trimming blanks and tabs. Among duplicates the
// highest index wins: x at 0 and 1 switches box 1. An argument of only blanks matches the last box
// whose record is invalid or whose alias is all blanks. ALL with status is treated as an ordinary
// alias.
INSTANTIATE_TEST_SUITE_P(
    Aliases, CommandLine,
    ::testing::Values(
        CliCase{"caseMatters", TwoBoxes, u"büro-kl3", u"on", 20, {kOff, kOn}, kNoWait},
        CliCase{"blanksAroundAreTrimmed", TwoBoxes, u" \tBüro-KL3  ", u"on", 11, {kOn, kOn}, kNoWait},
        CliCase{"unknownAlias", TwoBoxes, u"Keller", u"off", 20, {kOff, kOn}, kNoWait},
        CliCase{"noBoxConnected", [](FakeBoxes&) {}, u"Lager", u"on", 20, {}, kNoWait},
        CliCase{"duplicateHighestIndexWins",
                [](FakeBoxes& f) { f.boxes = {Box(u"x", kOff), Box(u"x", kOff), Box(u"y", kOff)}; },
                u"x", u"on", 11, {kOff, kOn, kOff}, kNoWait},
        CliCase{"quotedBlankFindsLastInvalidRecord",
                [](FakeBoxes& f) {
                  f.boxes = {FakeBox::WithInvalidRecord(), Box(u"x", kOff), FakeBox::WithInvalidRecord()};
                },
                u" ", u"on", 11, {kOff, kOff, kOn}, kNoWait},
        CliCase{"quotedBlankWithoutEmptyAlias", TwoBoxes, u" ", u"on", 20, {kOff, kOn}, kNoWait},
        CliCase{"quotedBlankFindsValidBlankRecord",
                [](FakeBoxes& f) { f.boxes = {Box(u"x", kOff), Box(u"  \t", kOff), Box(u"y", kOff)}; },
                u" ", u"on", 11, {kOff, kOn, kOff}, kNoWait},
        CliCase{"boxWithAliasAllIsQueriedByExactAlias",
                [](FakeBoxes& f) { f.boxes = {Box(u"x", kOff), Box(u"ALL", kOn)}; },
                u"ALL", u"status", 11, {kOff, kOn}, kNoWait},
        CliCase{"allForStatusIsAnAlias", TwoBoxes, u"ALL", u"status", 20, {kOff, kOn}, kNoWait}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// ALL switches every box. On waits 200 ms after each box it switched, so three boxes give three
// waits. Off never waits, and reset waits 5000 ms once before switching all on. With no box, ALL
// still ends with the command's own code.
INSTANTIATE_TEST_SUITE_P(
    All, CommandLine,
    ::testing::Values(
        CliCase{"onStaggered", ThreeOffBoxes, u"ALL", u"on", 11, {kOn, kOn, kOn}, {200, 200, 200}},
        CliCase{"onLowerCase", ThreeOffBoxes, u"all", u"EIN", 11, {kOn, kOn, kOn}, {200, 200, 200}},
        CliCase{"offMixedCase", ThreeOnBoxes, u"All", u"off", 10, {kOff, kOff, kOff}, kNoWait},
        CliCase{"resetWaitsThenStaggers", ThreeOnBoxes, u"ALL", u"reset", 12, {kOn, kOn, kOn},
                {5000, 200, 200, 200}},
        CliCase{"onSkipsBoxThatCannotBeSelected",
                [](FakeBoxes& f) {
                  // Box 1 cannot be selected, so it keeps kOff and gets no wait, leaving two waits
                  // of 200.
                  ThreeOffBoxes(f);
                  f.boxes[1].selectFails = true;
                },
                u"ALL", u"on", 11, {kOn, kOff, kOn}, {200, 200}},
        CliCase{"onWithNoBox", [](FakeBoxes&) {}, u"ALL", u"on", 11, {}, kNoWait},
        CliCase{"offWithNoBox", [](FakeBoxes&) {}, u"ALL", u"off", 10, {}, kNoWait},
        CliCase{"resetWithNoBox", [](FakeBoxes&) {}, u"ALL", u"reset", 12, {}, {5000}},
        CliCase{"blanksAroundAll", ThreeOffBoxes, u" ALL ", u"1", 11, {kOn, kOn, kOn}, {200, 200, 200}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

struct PinCase {
  std::int32_t pin3;
  std::int32_t pin4;
  int exitCode;
};

class StateQuery : public ::testing::TestWithParam<PinCase> {};

// Only pin 3 reading exactly 1 with pin 4 exactly 0 counts as on, giving 11; any other value, 2 or
// a negative return included, counts as off and gives 10.
TEST_P(StateQuery, IsOnOnlyForPin3OneAndPin4Zero) {
  FakeBoxes boxes;
  boxes.boxes = {Box(u"Büro-KL3", kOff)};
  boxes.boxes[0].forcedReads = {{3, GetParam().pin3}, {4, GetParam().pin4}};
  VirtualClock clock;
  EXPECT_EQ(RunCommandLine(boxes, clock, u"Büro-KL3", u"status"), GetParam().exitCode);
}

INSTANTIATE_TEST_SUITE_P(Pins, StateQuery,
                         ::testing::Values(PinCase{1, 0, 11}, PinCase{1, 1, 10}, PinCase{0, 0, 10},
                                           PinCase{0, 1, 10}, PinCase{2, 0, 10}, PinCase{-3, 0, 10},
                                           PinCase{1, -3, 10}));

// A box that stops being selectable between the lookup and the switch: the
// lookup works on a fresh enumeration, the switch selection then fails.
class FailsSecondSelection final : public testing::ForwardingSimpleIo {
 public:
  using ForwardingSimpleIo::ForwardingSimpleIo;
  // With one box, call 1 is the lookup's and call 2 selects device 0 again after the lookup, so
  // the third call, the switch's own selection, is the first to return -9.
  std::int32_t SelectDevice(DeviceIndex i) override {
    ++selections_;
    return selections_ > 2 ? -9 : ForwardingSimpleIo::SelectDevice(i);
  }

 private:
  int selections_ = 0;
};

// Off still ends with 10 though nothing was switched, so the latch stays kOn.
TEST(CommandLineFailures, FoundBoxThatCannotBeSelectedStillEndsWithTheCommandsCode) {
  FakeBoxes boxes;
  boxes.boxes = {Box(u"x", kOn)};
  VirtualClock clock;
  FailsSecondSelection off(boxes);
  EXPECT_EQ(RunCommandLine(off, clock, u"x", u"off"), 10);
  EXPECT_EQ(boxes.boxes[0].latches, kOn);
  FailsSecondSelection status(boxes);
  EXPECT_EQ(RunCommandLine(status, clock, u"x", u"status"), 10);  // on, but not selectable
}

// Unplugs the box during the reset pause: the second lookup fails.
class UnpluggingClock final : public Clock {
 public:
  // Each sleep advances the time and removes every box, so any lookup after the reset pause finds
  // none.
  explicit UnpluggingClock(FakeBoxes& boxes) : boxes_(boxes) {}
  std::uint64_t NowMs() const override { return now_; }
  void Sleep(std::uint32_t ms) override {
    now_ += ms;
    boxes_.boxes.clear();
  }

 private:
  FakeBoxes& boxes_;
  std::uint64_t now_ = 0;
};

// Reset switches off, waits 5000 ms, then looks the box up again. That second lookup finds
// nothing, so the run ends with 20 and no SetPin(3) is ever logged.
TEST(CommandLineFailures, ResetWhoseBoxVanishesDuringThePauseEndsWith20AndLeavesItOff) {
  FakeBoxes boxes;
  boxes.boxes = {Box(u"x", kOn)};
  UnpluggingClock clock(boxes);
  RecordingSimpleIo io(boxes);
  EXPECT_EQ(RunCommandLine(io, clock, u"x", u"reset"), 20);
  EXPECT_EQ(clock.NowMs(), 5000u);
  // the switch-off reached the box before it was unplugged
  EXPECT_NE(std::find(io.Calls().begin(), io.Calls().end(), "ClearPin(3) = 0"), io.Calls().end());
  EXPECT_EQ(std::find(io.Calls().begin(), io.Calls().end(), "SetPin(3) = 0"), io.Calls().end());
}

// toggle is refused before any library call, even the first initialisation call.
TEST(CommandLineFailures, UnknownCommandTouchesNoBox) {
  FakeBoxes boxes;
  TwoBoxes(boxes);
  RecordingSimpleIo io(boxes);
  VirtualClock clock;
  EXPECT_EQ(RunCommandLine(io, clock, u"ALL", u"toggle"), 20);
  EXPECT_TRUE(io.Calls().empty());
}

// Expected log of the enumeration every run starts with, followed by perBox; count is what
// GetNoOfDevices reports.
std::vector<std::string> EnumerationOf(std::vector<std::string> perBox, int count) {
  std::vector<std::string> calls{"InitMCP2200(1240, 223) = 0", "IsConnected() = 0",
                                 "GetNoOfDevices() = " + std::to_string(count)};
  calls.insert(calls.end(), perBox.begin(), perBox.end());
  return calls;
}

// The alias lookup reads EEPROM addresses 230 to 251, 22 calls, each logged with the byte the fake
// box holds there.
std::vector<std::string> AliasReads(const FakeBox& box) {
  std::vector<std::string> calls;
  for (int a = 230; a <= 251; ++a) {
    calls.push_back("ReadEEPROM(" + std::to_string(a) + ") = " +
                    std::to_string(box.eeprom[static_cast<std::size_t>(a)]));
  }
  return calls;
}

// Box 0 fails selection and is skipped by the lookup, and box 1's alias is read. Device 0 is then
// selected again before box 1 is selected and switched. On is SetPin(3), then ClearPin(4), with a
// connection check after the switch.
TEST(CommandLineCallOrder, SwitchByAliasLooksUpEveryBoxThenSelectsAndSwitches) {
  FakeBoxes boxes;
  boxes.boxes = {Box(u"a", kOff), Box(u"b", kOff)};
  boxes.boxes[0].selectFails = true;
  RecordingSimpleIo io(boxes);
  VirtualClock clock;
  ASSERT_EQ(RunCommandLine(io, clock, u"b", u"on"), 11);

  std::vector<std::string> expected = {"InitMCP2200(1240, 223) = 0", "IsConnected() = 0",
                                       "GetNoOfDevices() = 2", "SelectDevice(0) = -2",
                                       "IsConnected() = 0", "SelectDevice(1) = 0",
                                       "IsConnected() = 1"};
  const auto reads = AliasReads(boxes.boxes[1]);
  expected.insert(expected.end(), reads.begin(), reads.end());
  const std::vector<std::string> tail = {
      "SelectDevice(0) = -2",  // device 0 selected again after the lookup
      "SelectDevice(1) = 0", "IsConnected() = 1", "SetPin(3) = 0", "ClearPin(4) = 0",
      "IsConnected() = 1"};
  expected.insert(expected.end(), tail.begin(), tail.end());
  EXPECT_EQ(io.Calls(), expected);
}

// ALL reads no alias: each box is selected, checked twice, switched and checked again, and device
// 0 is selected once more at the end.
TEST(CommandLineCallOrder, AllOnSelectsEachBoxSwitchesAndSelectsDeviceZeroAgain) {
  FakeBoxes boxes;
  boxes.boxes = {Box(u"a", kOff), Box(u"b", kOff)};
  RecordingSimpleIo io(boxes);
  VirtualClock clock;
  ASSERT_EQ(RunCommandLine(io, clock, u"ALL", u"on"), 11);
  EXPECT_EQ(io.Calls(),
            EnumerationOf({"SelectDevice(0) = 0", "IsConnected() = 1", "IsConnected() = 1",
                           "SetPin(3) = 0", "ClearPin(4) = 0", "IsConnected() = 1",
                           "SelectDevice(1) = 0", "IsConnected() = 1", "IsConnected() = 1",
                           "SetPin(3) = 0", "ClearPin(4) = 0", "IsConnected() = 1",
                           "SelectDevice(0) = 0"},
                          2));
}

// With zero devices the log ends at GetNoOfDevices; not even the final selection of device 0
// happens.
TEST(CommandLineCallOrder, AllWithNoBoxStopsAfterTheCount) {
  FakeBoxes boxes;
  RecordingSimpleIo io(boxes);
  VirtualClock clock;
  ASSERT_EQ(RunCommandLine(io, clock, u"all", u"off"), 10);
  EXPECT_EQ(io.Calls(), EnumerationOf({}, 0));
}

// Only the last five calls are compared: the selection of device 0 after the lookup, the found
// box's selection, the connection check and the pin reads in the order 3, then 4.
TEST(CommandLineCallOrder, StatusReadsPin3ThenPin4OfTheFoundBox) {
  FakeBoxes boxes;
  boxes.boxes = {Box(u"a", kOn)};
  RecordingSimpleIo io(boxes);
  VirtualClock clock;
  ASSERT_EQ(RunCommandLine(io, clock, u"a", u"?"), 11);
  const std::vector<std::string> tail(io.Calls().end() - 5, io.Calls().end());
  EXPECT_EQ(tail, (std::vector<std::string>{"SelectDevice(0) = 0", "SelectDevice(0) = 0",
                                            "IsConnected() = 1", "ReadPinValue(3) = 1",
                                            "ReadPinValue(4) = 0"}));
}

// Counting the boxes with pin 3 high at each sleep shows that each wait comes after its switch:
// the counts are 1, 2, 3 rather than 0, 1, 2.
TEST(CommandLineTiming, AllOnWaitsAfterEachBoxItSwitchedOn) {
  FakeBoxes boxes;
  ThreeOffBoxes(boxes);
  // Each box must be switched before the wait that follows it.
  class ObservingClock final : public Clock {
   public:
    explicit ObservingClock(FakeBoxes& b) : boxes_(b) {}
    std::uint64_t NowMs() const override { return 0; }
    void Sleep(std::uint32_t) override {
      int on = 0;
      for (const auto& box : boxes_.boxes) on += box.PinHigh(3) ? 1 : 0;
      onCountAtEachWait.push_back(on);
    }
    std::vector<int> onCountAtEachWait;

   private:
    FakeBoxes& boxes_;
  } clock(boxes);
  ASSERT_EQ(RunCommandLine(boxes, clock, u"ALL", u"on"), 11);
  EXPECT_EQ(clock.onCountAtEachWait, (std::vector<int>{1, 2, 3}));
}

// Matching ignores letter case but not length: an empty word is refused, and so is a
// three-character string ending in NUL.
TEST(CommandWords, ParseOnlyTheTable) {
  EXPECT_EQ(ParseCommand(u"sTaTuS?"), Command::kStatus);
  EXPECT_EQ(ParseCommand(u"Reset"), Command::kReset);
  EXPECT_EQ(ParseCommand(u""), std::nullopt);
  EXPECT_EQ(ParseCommand(u"RESETT"), std::nullopt);
  EXPECT_EQ(ParseCommand(std::u16string(u"on\0", 3)), std::nullopt);
}

}  // namespace
}  // namespace kelvo
