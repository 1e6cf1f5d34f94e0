// KelvoUSB-C.exe as a process under wine against the simulated
// SimpleIO-UM.dll: exit codes, and the boxes' pins and the library calls as
// simpleio-sim.exe reports them afterwards.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "testing/wine/simulated_boxes_under_wine.h"

namespace kelvo::wine {
namespace {

// A box's place in this list is the index that Pins and pinsAfter use.
const std::vector<std::string> kBoxes = {"Büro-KL3", "Labor", "Lager"};

struct Step {
  std::vector<std::string> arguments;
  // In these cases, 10 follows a box that ends off, 11 one that ends on, 12 a reset and 20 a
  // refused command.
  int exitCode;
};

struct SwitchCase {
  const char* name;
  std::vector<Step> steps;
  // Only a box left on reads "1 0". Each entry lines up with kBoxes by position.
  std::vector<std::string> pinsAfter;  // of each box in kBoxes
};

// Test names and failure messages show the case's name.
void PrintTo(const SwitchCase& c, std::ostream* out) { *out << c.name; }

class CommandLineUnderWine : public SimulatedBoxesUnderWine,
                             public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(CommandLineUnderWine, EndsWithItsExitCodeAndLeavesThePins) {
  AddBoxes(kBoxes);
  for (const Step& step : GetParam().steps) {
    const WineRun run = Program(step.arguments);
    // Each step's arguments are printed as two words, so every step must have at least two.
    EXPECT_EQ(run.exitCode, step.exitCode) << step.arguments[0] << " " << step.arguments[1];
    EXPECT_EQ(run.output, "") << "the command line writes nothing";
  }
  // Every box is checked, untouched ones too, so switching the wrong box fails.
  for (std::size_t box = 0; box < kBoxes.size(); ++box) {
    EXPECT_EQ(Pins(static_cast<int>(box)), GetParam().pinsAfter[box]) << kBoxes[box];
  }
}

// Command words match in any case ("ON", "aus", "OFF", "EIN"), but aliases must match exactly:
// "büro-kl3" is refused. Status does not change the pins. "ALL" with "?" is refused with 20 and
// switches nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineUnderWine,
    ::testing::Values(
        SwitchCase{"OnByAlias", {{{"Büro-KL3", "ein"}, 11}}, {"1 0", "0 0", "0 0"}},
        SwitchCase{
            "OffByAlias", {{{"Labor", "ON"}, 11}, {{"Labor", "aus"}, 10}}, {"0 0", "0 0", "0 0"}},
        SwitchCase{"StatusOffThenOn",
                   {{{"Lager", "status"}, 10}, {{"Lager", "1"}, 11}, {{"Lager", "Status?"}, 11}},
                   {"0 0", "0 0", "1 0"}},
        SwitchCase{
            "AllOnThenOff", {{{"ALL", "on"}, 11}, {{"all", "OFF"}, 10}}, {"0 0", "0 0", "0 0"}},
        SwitchCase{"UnknownCommandWord", {{{"Büro-KL3", "toggle"}, 20}}, {"0 0", "0 0", "0 0"}},
        SwitchCase{"AliasComparedWithItsCase", {{{"büro-kl3", "ein"}, 20}}, {"0 0", "0 0", "0 0"}},
        SwitchCase{"AllIsAnAliasForTheStatus", {{{"ALL", "?"}, 20}}, {"0 0", "0 0", "0 0"}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

using CommandLineRunsUnderWine = SimulatedBoxesUnderWine;

TEST_F(CommandLineRunsUnderWine, UnknownCommandWordCallsNothingInTheLibrary) {
  AddBoxes(kBoxes);
  // The 20 and the empty journal together show that the word is checked before any library call.
  ASSERT_EQ(Program({"Büro-KL3", "toggle"}).exitCode, 20);
  EXPECT_TRUE(Journal().empty());
}

TEST_F(CommandLineRunsUnderWine, AllOnWaits200MsAfterEachBoxItSwitchedOn) {
  AddBoxes(kBoxes);
  const WineRun run = Program({"ALL", "EIN"});
  ASSERT_EQ(run.exitCode, 11);
  for (int box = 0; box < 3; ++box) EXPECT_EQ(Pins(box), "1 0");
  const std::vector<JournalEntry> switchedOn = JournalCalls("SetPin");
  // There is one SetPin per box, so exactly three.
  ASSERT_EQ(switchedOn.size(), 3u);
  // Journal times are whole milliseconds of the wall clock, so a gap of 200
  // may read one less.
  EXPECT_GE(switchedOn[1].ms - switchedOn[0].ms, 199u);
  EXPECT_GE(switchedOn[2].ms - switchedOn[1].ms, 199u);
  // Three waits of 200 ms, the last box included, give at least 600 ms in all.
  EXPECT_GE(run.elapsed.count(), 3 * 200);
}

TEST_F(CommandLineRunsUnderWine, ResetSwitchesOffWaitsFiveSecondsAndSwitchesOn) {
  AddBoxes({"Büro-KL3"});
  ASSERT_EQ(Program({"Büro-KL3", "on"}).exitCode, 11);
  // The calls made by the earlier "on" run are counted here, so they can be cut from the reset's
  // journal.
  const std::size_t callsBefore = Journal().size();

  const WineRun run = Program({"Büro-KL3", "Reset"});

  // The box that was on must end on again.
  ASSERT_EQ(run.exitCode, 12);
  EXPECT_EQ(Pins(0), "1 0");
  std::vector<JournalEntry> resetCalls = Journal();
  resetCalls.erase(resetCalls.begin(),
                   resetCalls.begin() + static_cast<std::ptrdiff_t>(callsBefore));
  const JournalEntry* off = nullptr;
  const JournalEntry* on = nullptr;
  for (const JournalEntry& entry : resetCalls) {
    // rfind with position 0 tests for a prefix. off keeps the last ClearPin(3) before the first
    // SetPin(3), and on keeps the last SetPin(3).
    if (entry.call.rfind("ClearPin(3)", 0) == 0 && on == nullptr) off = &entry;
    if (entry.call.rfind("SetPin(3)", 0) == 0) on = &entry;
  }
  ASSERT_NE(off, nullptr);
  ASSERT_NE(on, nullptr);
  // 4999 allows for the whole-millisecond timestamps.
  EXPECT_GE(on->ms - off->ms, 4999u);
  EXPECT_GE(run.elapsed.count(), 5000);
}

}  // namespace
}  // namespace kelvo::wine
