/*
 * Gives each test a clean folder under the session's state folder, named after the test, with a
 * SIMPLEIO_SIM_BUS variable that points at a bus file in it. Program, ProgramAt, StartProgramAt,
 * Tool and StartTool all pass that variable, so the program and simpleio-sim.exe use the same bus.
 * The other helpers run bin/ tools through Tool: simpleio-sim.exe to add boxes and read pins and
 * the journal, close-window.exe and read-message-box.exe. Each turns a failed run into a test
 * failure.
 */
#include "testing/wine/simulated_boxes_under_wine.h"

#include <sstream>

namespace kelvo::wine {
namespace {

namespace fs = std::filesystem;

// "Suite.Name/3" as a folder name.
std::string CurrentTestFolderName() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // E.g. "Suite.Name/3" becomes "Suite.Name_3", so the slash does not open a subfolder.
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  return name;
}

std::string WithoutLineEnd(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace

// session_ is declared before folder_, so State() can be used to build folder_ here.
SimulatedBoxesUnderWine::SimulatedBoxesUnderWine()
    : session_(KELVO_WINE_STATE_DIR, KELVO_WIN64_BIN_DIR),
      folder_(session_.State() / "cases" / CurrentTestFolderName()) {
  // Clears what an earlier run of the same test left behind.
  fs::remove_all(folder_);
  fs::create_directories(folder_);
  busEnvironment_["SIMPLEIO_SIM_BUS"] = WindowsPath(folder_ / "bus");
}

fs::path SimulatedBoxesUnderWine::MakeFolder(const std::string& name) const {
  const fs::path folder = folder_ / name;
  fs::create_directories(folder);
  return folder;
}

void SimulatedBoxesUnderWine::CloseMainWindow(const fs::path& program) {
  const WineRun run = Tool("close-window.exe", {"KelvoUSB-C", WindowsPath(program)});
  EXPECT_EQ(run.exitCode, 0) << "no main window appeared";
}

void SimulatedBoxesUnderWine::PlaceLibrary(Library library, const fs::path& folder) const {
  if (library == Library::kNone) return;
  const fs::path source = library == Library::kSimulated ? Bin() / "SimpleIO-UM.dll"
                                                         : Bin() / "incomplete" / "SimpleIO-UM.dll";
  // copy_file with default options throws when the target exists, so a folder can get a library
  // only once.
  fs::copy_file(source, folder / "SimpleIO-UM.dll");
}

fs::path SimulatedBoxesUnderWine::MakeProgramFolder(const std::vector<std::string>& files) {
  const fs::path folder = MakeFolder("program");
  fs::copy_file(Bin() / "KelvoUSB-C.exe", folder / "KelvoUSB-C.exe");
  for (const std::string& file : files) {
    // Only the file name is kept; e.g. "incomplete/SimpleIO-UM.dll" lands as SimpleIO-UM.dll.
    fs::copy_file(Bin() / file, folder / fs::path(file).filename());
  }
  return folder;
}

WineRun SimulatedBoxesUnderWine::Program(const std::vector<std::string>& arguments) {
  return ProgramAt(Bin() / "KelvoUSB-C.exe", arguments, folder_);
}

WineRun SimulatedBoxesUnderWine::ProgramAt(const fs::path& program,
                                           const std::vector<std::string>& arguments,
                                           const fs::path& folder,
                                           std::map<std::string, std::string> extra) {
  // insert keeps keys that are already present, so a SIMPLEIO_SIM_BUS given in extra wins over
  // this test's bus.
  extra.insert(busEnvironment_.begin(), busEnvironment_.end());
  return session_.Run(program, arguments, folder, extra);
}

WineProcess SimulatedBoxesUnderWine::StartProgramAt(const fs::path& program,
                                                    const std::vector<std::string>& arguments,
                                                    const fs::path& folder,
                                                    std::map<std::string, std::string> extra) {
  extra.insert(busEnvironment_.begin(), busEnvironment_.end());
  return session_.Start(program, arguments, folder, extra);
}

WineRun SimulatedBoxesUnderWine::Tool(const std::string& program,
                                      const std::vector<std::string>& arguments) {
  return session_.Run(Bin() / program, arguments, folder_, busEnvironment_);
}

WineProcess SimulatedBoxesUnderWine::StartTool(const std::string& program,
                                               const std::vector<std::string>& arguments) {
  return session_.Start(Bin() / program, arguments, folder_, busEnvironment_);
}

std::string SimulatedBoxesUnderWine::ReadAndCloseMessageBox(const fs::path& program) {
  const WineRun run = Tool("read-message-box.exe", {"KelvoUSB-C", WindowsPath(program)});
  EXPECT_EQ(run.exitCode, 0) << "no message box appeared";
  return WithoutLineEnd(run.output);
}

std::string SimulatedBoxesUnderWine::Sim(const std::vector<std::string>& arguments) {
  const WineRun run = Tool("simpleio-sim.exe", arguments);
  std::string command = "simpleio-sim";
  for (const std::string& argument : arguments) command += " " + argument;
  // The failure message holds the full command line, the output and the errors.
  EXPECT_EQ(run.exitCode, 0) << command << "\n" << run.output << run.errors;
  return run.output;
}

void SimulatedBoxesUnderWine::AddBoxes(const std::vector<std::string>& aliases) {
  for (const std::string& alias : aliases) Sim({"add", alias});
}

std::string SimulatedBoxesUnderWine::Pins(int index) {
  return WithoutLineEnd(Sim({"pins", std::to_string(index)}));
}

std::vector<JournalEntry> SimulatedBoxesUnderWine::Journal() {
  std::istringstream lines(Sim({"journal"}));
  std::vector<JournalEntry> entries;
  // Each line reads "ms call". Lines without a blank are skipped, and std::stoull throws on a line
  // that does not start with a number.
  for (std::string line; std::getline(lines, line);) {
    line = WithoutLineEnd(line);
    const std::size_t blank = line.find(' ');
    if (blank == std::string::npos) continue;
    entries.push_back({std::stoull(line.substr(0, blank)), line.substr(blank + 1)});
  }
  return entries;
}

std::vector<JournalEntry> SimulatedBoxesUnderWine::JournalCalls(const std::string& name) {
  std::vector<JournalEntry> calls;
  for (const JournalEntry& entry : Journal()) {
    // A prefix test on "name(", so "SetPin" does not match a call named "SetPins".
    if (entry.call.rfind(name + "(", 0) == 0) calls.push_back(entry);
  }
  return calls;
}

}  // namespace kelvo::wine
