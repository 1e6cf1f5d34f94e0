#pragma once
// A test under wine with a bus of simulated boxes of its own: each test gets
// a fresh folder in the fixture's state folder, with its own bus file, so
// that tests may run side by side in the one prefix.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testing/wine/wine_process.h"

namespace kelvo::wine {

// One call from the simulator's journal: milliseconds since the bus reset
// and the call as text, e.g. "SetPin(3) = 0".
struct JournalEntry {
  std::uint64_t ms;
  std::string call;
};

// Which SimpleIO-UM.dll a folder gets: none, the simulated one, or one that
// lacks a function.
enum class Library { kNone, kSimulated, kIncomplete };

class SimulatedBoxesUnderWine : public ::testing::Test {
 protected:
  SimulatedBoxesUnderWine();

  const std::filesystem::path& Folder() const { return folder_; }
  std::filesystem::path Bin() const { return session_.Bin(); }
  // A new empty folder inside this test's folder.
  std::filesystem::path MakeFolder(const std::string& name) const;
  // Puts the chosen library into `folder` under the real library's name.
  void PlaceLibrary(Library library, const std::filesystem::path& folder) const;

  // KelvoUSB-C.exe (by default the build's own, beside the simulated DLL),
  // run in `folder` with this test's bus.
  WineRun Program(const std::vector<std::string>& arguments);
  WineRun ProgramAt(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                    const std::filesystem::path& folder,
                    std::map<std::string, std::string> extra = {});
  // The same, started without waiting for it.
  WineProcess StartProgramAt(const std::filesystem::path& program,
                             const std::vector<std::string>& arguments,
                             const std::filesystem::path& folder,
                             std::map<std::string, std::string> extra = {});
  // Another program of the win64 build's bin/ folder, run in this test's
  // folder. Tool, like Program, starts it again when wine's loader failed;
  // StartTool cannot know that and leaves it to the caller.
  WineRun Tool(const std::string& program, const std::vector<std::string>& arguments);
  WineProcess StartTool(const std::string& program, const std::vector<std::string>& arguments);

  // Waits for the message box of a KelvoUSB-C started from `program`,
  // returns its text and presses OK; fails the test when none appears.
  std::string ReadAndCloseMessageBox(const std::filesystem::path& program);
  // Waits for the main window of a KelvoUSB-C started from `program` and
  // closes it; fails the test when none appears.
  void CloseMainWindow(const std::filesystem::path& program);
  // A folder with copies of KelvoUSB-C.exe and `files` from bin/ (names
  // relative to bin/; each lands under its own file name).
  std::filesystem::path MakeProgramFolder(const std::vector<std::string>& files);

  // simpleio-sim.exe with `arguments`; fails the test unless it exits with 0.
  std::string Sim(const std::vector<std::string>& arguments);
  // Plugs in one box per alias, in order.
  void AddBoxes(const std::vector<std::string>& aliases);
  // What pin 3 and pin 4 of box `index` read, e.g. "1 0".
  std::string Pins(int index);
  std::vector<JournalEntry> Journal();
  // The journal's calls of one name, e.g. every "SetPin".
  std::vector<JournalEntry> JournalCalls(const std::string& name);

 private:
  WineSession session_;
  std::filesystem::path folder_;
  std::map<std::string, std::string> busEnvironment_;
};

}  // namespace kelvo::wine
