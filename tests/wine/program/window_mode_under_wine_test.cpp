// Window mode under wine, on the fixture's screen, when SimpleIO-UM.dll is
// missing or incomplete: a German message box names the file and the
// function, and the program ends with 30. The text is read from the box.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "testing/wine/simulated_boxes_under_wine.h"

namespace kelvo::wine {
namespace {

namespace fs = std::filesystem;


// Each case decides what PlaceLibrary puts beside the program and into the current folder, and
// lists the pieces of text that must appear in the message box.
struct WindowCase {
  const char* name;
  Library besideProgram;
  Library inCurrentFolder;
  std::vector<std::string> textParts;  // with {folder} for the program's folder
};

void PrintTo(const WindowCase& c, std::ostream* out) { *out << c.name; }

// Replaces only the first "{folder}", whose length is 8. For example, "{folder}\\SimpleIO-UM.dll"
// with folder "C:\\p" gives "C:\\p\\SimpleIO-UM.dll". Text without the marker comes back
// unchanged.
std::string WithFolder(std::string text, const std::string& folder) {
  const std::size_t at = text.find("{folder}");
  if (at != std::string::npos) text.replace(at, 8, folder);
  return text;
}

class WindowModeUnderWine : public SimulatedBoxesUnderWine,
                            public ::testing::WithParamInterface<WindowCase> {
};

TEST_P(WindowModeUnderWine, NamesTheLibraryProblemAndEndsWith30) {
  const WindowCase& c = GetParam();
  // The empty list leaves the library out of the program folder, so the two PlaceLibrary calls
  // alone decide what each folder holds.
  const fs::path programFolder = MakeProgramFolder({});
  const fs::path currentFolder = MakeFolder("current");
  PlaceLibrary(c.besideProgram, programFolder);
  PlaceLibrary(c.inCurrentFolder, currentFolder);

  // The program is started without waiting, so that its message box can be read and closed first.
  // Only then is its exit code collected by Wait.
  WineProcess program = StartProgramAt(programFolder / "KelvoUSB-C.exe", {}, currentFolder);
  const std::string text = ReadAndCloseMessageBox(programFolder / "KelvoUSB-C.exe");
  const WineRun run = program.Wait();

  EXPECT_EQ(run.exitCode, 30);
  // Each part is checked as a substring, so a case may name a fragment instead of whole lines. The
  // folder is inserted in the Windows form returned by WindowsPath.
  for (const std::string& part : c.textParts) {
    EXPECT_NE(text.find(WithFolder(part, WindowsPath(programFolder))), std::string::npos)
        << "missing: " << part << "\nin: " << text;
  }
}

// In LibraryOnlyInTheCurrentFolder the library sits only in the start folder, yet loading still
// fails and the box names the program folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowModeUnderWine,
    ::testing::Values(
        WindowCase{"LibraryMissing",
                   Library::kNone,
                   Library::kNone,
                   {"Die Zugriffsbibliothek „SimpleIO-UM.dll“ kann nicht geladen werden.",
                    "Sie muss im selben Ordner wie das Programm liegen:\r\n{folder}\r\n"}},
        WindowCase{"LibraryOnlyInTheCurrentFolder",
                   Library::kNone,
                   Library::kSimulated,
                   {"„SimpleIO-UM.dll“ kann nicht geladen werden.", "{folder}"}},
        WindowCase{"LibraryLacksAFunction",
                   Library::kIncomplete,
                   Library::kNone,
                   {"Die Zugriffsbibliothek „SimpleIO-UM.dll“ enthält die Funktion "
                    "„ConfigureMCP2200“ nicht.",
                    "{folder}\\SimpleIO-UM.dll"}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace kelvo::wine
