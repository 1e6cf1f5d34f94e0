/*
 * Drives RunProgram through a fake platform to check how the argument count picks the mode:
 * exactly two arguments run the command line, and the other counts tested open the window.
 * FakePlatform counts library loads and window runs and keeps the reasons of reported failures. It
 * serves the boxes of FakeBoxes through a RecordingSimpleIo. Each test sets the arguments and
 * libraryPresent, calls RunProgram once and reads the counters back.
 */
#include "app/program.h"

#include <gtest/gtest.h>

#include "cli/exit_codes.h"
#include "testing/recording_simple_io.h"
#include "testing/virtual_clock.h"
#include "testing/fake_boxes.h"

namespace kelvo {
namespace {

using testing::FakeBox;
using testing::FakeBoxes;

// LoadAccessLibrary fails with the reason "not found" when libraryPresent is false; otherwise it
// hands out an IO object over the fake boxes.
class FakePlatform final : public PlatformServices {
 public:
  std::vector<std::u16string> arguments;
  bool libraryPresent = true;
  FakeBoxes boxes;
  VirtualClock clock;
  int windowRuns = 0;
  std::u16string windowVersionText;
  std::vector<std::string> reportedFailures;
  int libraryLoads = 0;

  std::vector<std::u16string> Arguments() override { return arguments; }
  Clock& SystemClock() override { return clock; }
  LibraryLoadResult LoadAccessLibrary() override {
    ++libraryLoads;
    if (!libraryPresent) return LibraryLoadFailure{u"SimpleIO-UM", "", "not found"};
    return std::make_unique<RecordingSimpleIo>(boxes);
  }
  std::u16string GetVersionText() override { return u"V2.4"; }
  int RunWindowMode(SimpleIo&, const std::u16string& versionText) override {
    ++windowRuns;
    windowVersionText = versionText;
    return 0;
  }
  void ReportLibraryFailure(const LibraryLoadFailure& failure) override {
    reportedFailures.push_back(failure.reason);
  }
};

class ModeDecision : public ::testing::TestWithParam<std::vector<std::u16string>> {};

// The window stub returns 0, so RunProgram's 0 shows that the window's result is passed through;
// the version text must reach the window unchanged.
TEST_P(ModeDecision, AnyCountButTwoOpensTheWindow) {
  FakePlatform platform;
  platform.arguments = GetParam();
  EXPECT_EQ(RunProgram(platform), 0);
  EXPECT_EQ(platform.windowRuns, 1);
  EXPECT_EQ(platform.windowVersionText, u"V2.4");
}

INSTANTIATE_TEST_SUITE_P(Counts, ModeDecision,
                         ::testing::Values(std::vector<std::u16string>{},
                                           std::vector<std::u16string>{u"ALL"},
                                           std::vector<std::u16string>{u"a", u"on", u"x"},
                                           std::vector<std::u16string>{u"a", u"b", u"c", u"d"}));

// 11 is the code the command line ends with for an on command, and pin 3 of the one box must end
// high.
TEST(ModeDecision, TwoArgumentsRunTheCommandLineAndNeverTheWindow) {
  FakePlatform platform;
  platform.boxes.boxes = {FakeBox::WithAlias(u"Büro-KL3")};
  platform.arguments = {u"Büro-KL3", u"ON"};
  EXPECT_EQ(RunProgram(platform), 11);
  EXPECT_EQ(platform.windowRuns, 0);
  EXPECT_TRUE(platform.boxes.boxes[0].PinHigh(3));
}

// The unknown word is refused before the library is loaded, so a missing DLL does not change the
// result, and libraryLoads stays 0.
TEST(ModeDecision, TwoArgumentsWithAnUnknownWordEndWith20WithoutTheLibrary) {
  FakePlatform platform;
  platform.libraryPresent = false;
  platform.arguments = {u"x", u"toggle"};
  EXPECT_EQ(RunProgram(platform), kExitParameterError);
  EXPECT_EQ(platform.libraryLoads, 0);
  EXPECT_EQ(platform.windowRuns, 0);
}

// In command line mode no message is reported; only the exit code tells of the missing library.
TEST(MissingLibrary, CommandLineEndsWithItsOwnCodeSilently) {
  FakePlatform platform;
  platform.libraryPresent = false;
  platform.arguments = {u"ALL", u"on"};
  EXPECT_EQ(RunProgram(platform), kExitAccessLibraryMissing);
  EXPECT_TRUE(platform.reportedFailures.empty());
}

TEST(MissingLibrary, WindowModeTellsTheUserAndDoesNotOpen) {
  FakePlatform platform;
  platform.libraryPresent = false;
  EXPECT_EQ(RunProgram(platform), kExitAccessLibraryMissing);
  EXPECT_EQ(platform.reportedFailures, std::vector<std::string>{"not found"});
  EXPECT_EQ(platform.windowRuns, 0);
}

// The library code must differ from each other code, or a caller could not tell a missing DLL from
// a real outcome.
TEST(ExitCodes, LibraryCodeIsDistinctFromEveryOther) {
  for (int code : {kExitWindowClosed, kExitNoWindow, kExitSwitchedOff, kExitSwitchedOn,
                   kExitResetDone, kExitParameterError}) {
    EXPECT_NE(kExitAccessLibraryMissing, code);
  }
}

}  // namespace
}  // namespace kelvo
