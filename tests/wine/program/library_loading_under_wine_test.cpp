// Where KelvoUSB-C.exe looks for SimpleIO-UM.dll: beside itself (and in
// System32) only. A library in the current folder or on PATH must never be
// loaded, and a library that lacks a function is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>

#include "testing/wine/simulated_boxes_under_wine.h"

namespace kelvo::wine {
namespace {

namespace fs = std::filesystem;


// Each case puts one kind of library in each of three places: beside the program, in the current
// folder and on PATH.
struct LoadingCase {
  const char* name;
  Library besideProgram;
  Library inCurrentFolder;
  Library onPath;
  const char* command;
  int exitCode;
};

// Test names and failure messages show the case's name.
void PrintTo(const LoadingCase& c, std::ostream* out) { *out << c.name; }

class LibraryLoadingUnderWine : public SimulatedBoxesUnderWine,
                                public ::testing::WithParamInterface<LoadingCase> {
};

TEST_P(LibraryLoadingUnderWine, UsesOnlyTheLibraryBesideTheProgram) {
  const LoadingCase& c = GetParam();
  AddBoxes({"Büro-KL3"});
  // The program runs from a folder of its own, so "beside the program" is a place apart from the
  // current folder.
  const fs::path programFolder = MakeProgramFolder({});
  const fs::path currentFolder = MakeFolder("current");
  const fs::path pathFolder = MakeFolder("on-path");
  PlaceLibrary(c.besideProgram, programFolder);
  PlaceLibrary(c.inCurrentFolder, currentFolder);
  PlaceLibrary(c.onPath, pathFolder);

  // The current folder and WINEPATH offer the two places that must never be searched.
  const WineRun run = ProgramAt(programFolder / "KelvoUSB-C.exe", {"Büro-KL3", c.command},
                                currentFolder, {{"WINEPATH", WindowsPath(pathFolder)}});

  EXPECT_EQ(run.exitCode, c.exitCode);
  EXPECT_EQ(run.output, "");
  // Only exit 11 switches the box. On any other code the pins stay "0 0" and the journal stays
  // empty, so no library, wherever it was placed, was called.
  const bool switched = c.exitCode == 11;
  EXPECT_EQ(Pins(0), switched ? "1 0" : "0 0");
  if (!switched) {
    EXPECT_TRUE(Journal().empty()) << "no simulated library may have been called";
  }
}

// A missing or incomplete library gives 30. An unknown word gives 20 even with no library, so the
// word is checked first. An incomplete library beside the program is not replaced by a complete
// one found elsewhere.
INSTANTIATE_TEST_SUITE_P(
    Cases, LibraryLoadingUnderWine,
    ::testing::Values(
        LoadingCase{"BesideTheProgram", Library::kSimulated, Library::kNone, Library::kNone, "ein",
                    11},
        LoadingCase{"Missing", Library::kNone, Library::kNone, Library::kNone, "ein", 30},
        LoadingCase{"MissingButCommandWordUnknown", Library::kNone, Library::kNone, Library::kNone,
                    "toggle", 20},
        LoadingCase{"OnlyInTheCurrentFolder", Library::kNone, Library::kSimulated, Library::kNone,
                    "ein", 30},
        LoadingCase{"OnlyOnPath", Library::kNone, Library::kNone, Library::kSimulated, "ein", 30},
        LoadingCase{"IncompleteBesideTheProgram", Library::kIncomplete, Library::kSimulated,
                    Library::kSimulated, "ein", 30}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace kelvo::wine
