// The program's own argument rules on real Windows command lines: each line
// is handed to CreateProcessW exactly as written (by launch-exact.exe), so
// that quotes, empty quoted arguments and blanks reach the program unchanged.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "testing/wine/simulated_boxes_under_wine.h"

namespace kelvo::wine {
namespace {

constexpr int kWindowMode = 0;  // the main window opened, and was closed

struct RawCase {
  const char* name;
  const char* commandLine;  // UTF-8; the program's name first
  int exitCode;             // kWindowMode: the window was asked for
  const char* pinsOfAliasBox;
  const char* pinsOfInvalidBox;
};

// Test names and failure messages show the case's name.
void PrintTo(const RawCase& c, std::ostream* out) { *out << c.name; }

class RawCommandLineUnderWine : public SimulatedBoxesUnderWine,
                                public ::testing::WithParamInterface<RawCase> {};

TEST_P(RawCommandLineUnderWine, CountsAndCutsTheArgumentsByTheProgramsRules) {
  const RawCase& c = GetParam();
  Sim({"add", "Büro-KL3"});
  Sim({"add", "--invalid"});
  std::ofstream(Folder() / "command-line.txt", std::ios::binary) << c.commandLine;

  // A copy of its own, so that its main window can be told from those of
  // tests running beside this one.
  const std::filesystem::path program = MakeProgramFolder({"SimpleIO-UM.dll", "launch-exact.exe"});

  // Only a window to close needs the launcher started without waiting; the
  // other cases run through ProgramAt, which starts it again when wine's
  // loader failed (of launch-exact.exe or of the program it starts).
  const std::filesystem::path launcher = program / "launch-exact.exe";
  WineRun run;
  if (c.exitCode == kWindowMode) {
    WineProcess launch = StartProgramAt(launcher, {"command-line.txt"}, Folder());
    CloseMainWindow(program / "KelvoUSB-C.exe");
    run = launch.Wait();
  } else {
    run = ProgramAt(launcher, {"command-line.txt"}, Folder());
  }

  EXPECT_EQ(run.exitCode, c.exitCode) << c.commandLine;
  EXPECT_EQ(Pins(0), c.pinsOfAliasBox) << c.commandLine;
  EXPECT_EQ(Pins(1), c.pinsOfInvalidBox) << c.commandLine;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RawCommandLineUnderWine,
    ::testing::Values(
        RawCase{"Plain", "KelvoUSB-C.exe Büro-KL3 ein", 11, "1 0", "0 0"},
        RawCase{"ProgramNameQuotedWithBlanks",
                "\"C:\\Program Files\\Kelvo\\KelvoUSB-C.exe\" Büro-KL3 ein", 11, "1 0", "0 0"},
        RawCase{"TabsSeparate", "KelvoUSB-C.exe\tBüro-KL3\tein", 11, "1 0", "0 0"},
        RawCase{"EmptyQuotedBefore", "KelvoUSB-C.exe \"\" Büro-KL3 ein", 11, "1 0", "0 0"},
        RawCase{"EmptyQuotedBetween", "KelvoUSB-C.exe Büro-KL3 \"\" ein", 11, "1 0", "0 0"},
        RawCase{"EmptyQuotedAfter", "KelvoUSB-C.exe Büro-KL3 ein \"\"", 11, "1 0", "0 0"},
        RawCase{"QuotesInsideArguments", "KelvoUSB-C.exe \"Büro-KL3\" \"o\"n", 11, "1 0", "0 0"},
        RawCase{"QuoteInTheMiddleOfAnAlias", "KelvoUSB-C.exe Bü\"ro-K\"L3 ein", 11, "1 0", "0 0"},
        RawCase{"QuotedBlanksAroundTheAliasAreTrimmed", "KelvoUSB-C.exe \"  Büro-KL3 \" on", 11,
                "1 0", "0 0"},
        RawCase{"QuotedBlankFindsTheBoxWithoutAlias", "KelvoUSB-C.exe \" \" ein", 11, "0 0", "1 0"},
        RawCase{"UnclosedQuoteRunsToTheEnd", "KelvoUSB-C.exe Büro-KL3 \"ein", 11, "1 0", "0 0"},
        RawCase{"QuotedBlankInTheCommandWord", "KelvoUSB-C.exe Büro-KL3 \" ein\"", 20, "0 0",
                "0 0"},
        RawCase{"OneRealArgumentAndAnEmptyOneOpenTheWindow", "KelvoUSB-C.exe Büro-KL3 \"\"",
                kWindowMode, "0 0", "0 0"},
        RawCase{"ThreeArgumentsOpenTheWindow", "KelvoUSB-C.exe Büro-KL3 ein jetzt", kWindowMode,
                "0 0", "0 0"},
        RawCase{"NoArgumentOpensTheWindow", "KelvoUSB-C.exe", kWindowMode, "0 0", "0 0"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace kelvo::wine
