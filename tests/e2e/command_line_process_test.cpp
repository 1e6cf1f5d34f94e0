// The built kelvousb-c run as a process against the simulated library and
// its bus file, as a script would run it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "testing/process.h"
#include "testing/temp_folder.h"

namespace kelvo::testing {
namespace {

namespace fs = std::filesystem;

// Folder of the built programs, given by the build.
const fs::path kBin = KELVO_BIN_DIR;

class CommandLineProcess : public ::testing::Test {
 protected:
  // Each test starts from an empty bus and journal in its own temporary folder.
  void SetUp() override {
    bus_ = dir_ / "bus";
    Sim({"reset"});
  }

  // The only variable passed to the processes, so the simulator and each program run share one bus
  // file.
  std::vector<std::string> Env() const { return {"SIMPLEIO_SIM_BUS=" + bus_.string()}; }

  std::string Sim(const std::vector<std::string>& args) {
    const ProcessResult r = RunProcess((kBin / "simpleio-sim").string(), args, Env());
    EXPECT_EQ(r.exitCode, 0) << "simpleio-sim failed: " << r.errors;
    return r.output;
  }
  // Runs in the temporary folder, and any output on either stream fails the test; another program
  // path lets a test run a copy placed elsewhere.
  int Kelvo(const std::vector<std::string>& args, const fs::path& program = kBin / "kelvousb-c") {
    const ProcessResult r = RunProcess(program.string(), args, Env(), dir_.string());
    EXPECT_EQ(r.output, "") << "the command line writes nothing";
    EXPECT_EQ(r.errors, "") << "the command line writes nothing";
    return r.exitCode;
  }
  // Prints pin 3 and pin 4 of the box at index, such as "1 0\n" once it is switched on.
  std::string Pins(int index) { return Sim({"pins", std::to_string(index)}); }
  std::vector<std::string> Journal() {
    std::istringstream lines(Sim({"journal"}));
    std::vector<std::string> result;
    for (std::string line; std::getline(lines, line);) result.push_back(line);
    return result;
  }
  // Journal lines without their time stamps.
  std::vector<std::string> Calls() {
    std::vector<std::string> calls;
    // Cuts everything up to the first space; a line without one stays whole, since npos + 1 wraps
    // to 0.
    for (const std::string& line : Journal()) calls.push_back(line.substr(line.find(' ') + 1));
    return calls;
  }
  // The stamp before the first space, compared in milliseconds by the waiting tests (200 and
  // 5000).
  static long TimeOf(const std::string& line) { return std::stol(line.substr(0, line.find(' '))); }

  TempFolder folder_{"kelvo-e2e"};
  fs::path dir_ = folder_.Path();
  fs::path bus_;
};

TEST_F(CommandLineProcess, SwitchesTheBoxWithTheAliasOnAndOff) {
  Sim({"add", "Büro-KL3"});
  Sim({"add", "Lager"});
  // A box that is on ends with 11 and one that is off with 10, both when switched and when queried
  // with status or "?".
  EXPECT_EQ(Kelvo({"Büro-KL3", "ON"}), 11);
  EXPECT_EQ(Pins(0), "1 0\n");
  EXPECT_EQ(Pins(1), "0 0\n");
  EXPECT_EQ(Kelvo({"Büro-KL3", "status"}), 11);
  EXPECT_EQ(Kelvo({"Lager", "?"}), 10);
  EXPECT_EQ(Kelvo({"Büro-KL3", "aus"}), 10);
  EXPECT_EQ(Pins(0), "0 0\n");
  // The lower-cased alias ends with 20 and leaves the box off.
  EXPECT_EQ(Kelvo({"büro-kl3", "ein"}), 20);
  EXPECT_EQ(Pins(0), "0 0\n");
}

TEST_F(CommandLineProcess, SwitchByAliasMakesExactlyTheseLibraryCalls) {
  Sim({"add", "A"});
  Sim({"reset"});  // empty bus and journal, then one box again
  Sim({"add", "A"});
  ASSERT_EQ(Kelvo({"A", "on"}), 11);
  std::vector<std::string> expected = {"InitMCP2200(1240, 223) = 0", "IsConnected() = 0",
                                       "GetNoOfDevices() = 1", "SelectDevice(0) = 0",
                                       "IsConnected() = 1"};
  // Addresses 230 and 251 read 65 and the 20 addresses between them read 0.
  const char* record[] = {"65", "0"};
  for (int a = 230; a <= 251; ++a) {
    const std::string value = a == 230 ? record[0] : a == 251 ? "65" : record[1];
    expected.push_back("ReadEEPROM(" + std::to_string(a) + ") = " + value);
  }
  // The box is selected twice more before it is switched, and no SelectDevice(0) follows at the
  // end.
  for (const char* call : {"SelectDevice(0) = 0", "SelectDevice(0) = 0", "IsConnected() = 1",
                           "SetPin(3) = 0", "ClearPin(4) = 0", "IsConnected() = 1"}) {
    expected.push_back(call);
  }
  EXPECT_EQ(Calls(), expected);
}

TEST_F(CommandLineProcess, AllOnSwitchesEveryBoxOneAfterAnother) {
  for (const char* alias : {"a", "b", "c"}) Sim({"add", alias});
  // Box 1 refuses selection, so it stays off and only two SetPin(3) lines reach the journal.
  Sim({"fail", "1", "select"});
  EXPECT_EQ(Kelvo({"all", "on"}), 11);
  EXPECT_EQ(Pins(0), "1 0\n");
  EXPECT_EQ(Pins(1), "0 0\n");
  EXPECT_EQ(Pins(2), "1 0\n");
  std::vector<long> setPinTimes;
  for (const std::string& line : Journal()) {
    if (line.find("SetPin(3)") != std::string::npos) setPinTimes.push_back(TimeOf(line));
  }
  ASSERT_EQ(setPinTimes.size(), 2u);
  // The second box is switched at least 200 ms after the first.
  EXPECT_GE(setPinTimes[1] - setPinTimes[0], 200);
}

TEST_F(CommandLineProcess, ResetSwitchesOffWaitsFiveSecondsAndSwitchesOn) {
  Sim({"add", "Büro-KL3"});
  ASSERT_EQ(Kelvo({"Büro-KL3", "on"}), 11);
  // Clearing the bus and adding the box again leaves only the reset run's calls in the journal.
  Sim({"reset"});
  Sim({"add", "Büro-KL3"});
  EXPECT_EQ(Kelvo({"Büro-KL3", "Reset"}), 12);
  EXPECT_EQ(Pins(0), "1 0\n");
  long clearTime = -1;
  long setTime = -1;
  for (const std::string& line : Journal()) {
    // Each test keeps the last matching line's time, so the gap spans the last clear and the last
    // set.
    if (line.find("ClearPin(3)") != std::string::npos) clearTime = TimeOf(line);
    if (line.find("SetPin(3)") != std::string::npos) setTime = TimeOf(line);
  }
  ASSERT_GE(clearTime, 0);
  // Reset ends with 12 and the box on, and at least 5000 ms lie between clearing and setting pin
  // 3.
  EXPECT_GE(setTime - clearTime, 5000);
}

TEST_F(CommandLineProcess, UnknownAliasOrWordEndsWith20AndSwitchesNothing) {
  Sim({"add", "x"});
  EXPECT_EQ(Kelvo({"y", "on"}), 20);
  EXPECT_EQ(Kelvo({"x", "toggle"}), 20);
  EXPECT_EQ(Pins(0), "0 0\n");
}

TEST_F(CommandLineProcess, EmptyArgumentsDoNotCount) {
  Sim({"add", "x"});
  // Empty arguments are ignored, so this runs as x on.
  EXPECT_EQ(Kelvo({"", "x", "", "on", ""}), 11);
  EXPECT_EQ(Pins(0), "1 0\n");
}

TEST_F(CommandLineProcess, AnyBytesInTheArgumentsGiveADocumentedCode) {
  Sim({"add", "x"});
  const std::string longArgument(100000, 'A');  // below the kernel's 128 KiB per argument
  const std::vector<std::vector<std::string>> calls = {
      {"\xff\xfe", "on"},          {"x", "o\xc3n"},         {"\x01\x02\x7f", "\x1b[2J"},
      {longArgument, "on"},        {"x", longArgument},     {"\xed\xa0\x80", "off"},
      {"x\tx", "\x80"},
  };
  // Each call ends with 20, whichever argument holds the odd bytes, and none switches the box.
  for (const auto& args : calls) EXPECT_EQ(Kelvo(args), 20);
  EXPECT_EQ(Pins(0), "0 0\n");
}

TEST_F(CommandLineProcess, DamagedBusFileIsLeftAsItWas) {
  Sim({"add", "x"});
  {
    std::ofstream damaged(bus_, std::ios::binary | std::ios::trunc);
    // Overwrites the bus written above with bytes that are not a bus file.
    damaged << "not a bus file\n\x01\x02";
  }
  std::ifstream before(bus_, std::ios::binary);
  const std::string bytesBefore((std::istreambuf_iterator<char>(before)), {});
  // Run directly, not through Kelvo, so output is not required to be empty here.
  const ProcessResult r = RunProcess((kBin / "kelvousb-c").string(), {"x", "on"}, Env());
  EXPECT_EQ(r.exitCode, 20);
  // ALL on ends with 11 on the damaged bus; neither run changes its bytes.
  EXPECT_EQ(RunProcess((kBin / "kelvousb-c").string(), {"ALL", "on"}, Env()).exitCode, 11);
  std::ifstream after(bus_, std::ios::binary);
  const std::string bytesAfter((std::istreambuf_iterator<char>(after)), {});
  EXPECT_EQ(bytesAfter, bytesBefore);
}

TEST_F(CommandLineProcess, MissingLibraryEndsWith30) {
  const fs::path alone = dir_ / "alone";
  fs::create_directories(alone);
  // The copy sits alone in its folder, with no library beside it.
  fs::copy_file(kBin / "kelvousb-c", alone / "kelvousb-c");
  Sim({"add", "x"});
  EXPECT_EQ(Kelvo({"x", "on"}, alone / "kelvousb-c"), 30);
  EXPECT_EQ(Kelvo({"x", "off"}, alone / "kelvousb-c"), 30);
  // A word that is no command ends with 20, so it is refused before the missing library matters.
  EXPECT_EQ(Kelvo({"x", "toggle"}, alone / "kelvousb-c"), 20);
}

TEST_F(CommandLineProcess, LibraryPlantedInTheWorkingFolderOrSearchPathIsNeverLoaded) {
  const fs::path alone = dir_ / "alone";
  fs::create_directories(alone);
  fs::copy_file(kBin / "kelvousb-c", alone / "kelvousb-c");
  // The library is offered in the working folder and through LD_LIBRARY_PATH, yet the copy still
  // ends with 30 and switches nothing.
  fs::copy_file(kBin / "libSimpleIO-UM.so", dir_ / "libSimpleIO-UM.so");  // the working folder
  Sim({"add", "x"});
  const ProcessResult r =
      RunProcess((alone / "kelvousb-c").string(), {"x", "on"},
                 {"SIMPLEIO_SIM_BUS=" + bus_.string(), "LD_LIBRARY_PATH=" + dir_.string()},
                 dir_.string());
  EXPECT_EQ(r.exitCode, 30);
  EXPECT_EQ(Pins(0), "0 0\n");
}

TEST_F(CommandLineProcess, IncompleteLibraryEndsWith30) {
  const fs::path folder = dir_ / "incomplete";
  fs::create_directories(folder);
  fs::copy_file(kBin / "kelvousb-c", folder / "kelvousb-c");
  // The library given by KELVO_INCOMPLETE_LIBRARY, placed beside the copy, ends with 30 like a
  // missing one.
  fs::copy_file(KELVO_INCOMPLETE_LIBRARY, folder / "libSimpleIO-UM.so");
  EXPECT_EQ(Kelvo({"x", "on"}, folder / "kelvousb-c"), 30);
}

// The window and its toolkit live in a module that only window mode opens.
TEST_F(CommandLineProcess, CommandLineNeverLoadsTheWindowModule) {
  Sim({"add", "Büro-KL3"});
  std::vector<std::string> env = Env();
  // LD_DEBUG=files makes the dynamic loader log each file it opens to standard error, which the
  // checks below search.
  env.push_back("LD_DEBUG=files");
  const ProcessResult r =
      RunProcess((kBin / "kelvousb-c").string(), {"Büro-KL3", "status"}, env, dir_.string());
  EXPECT_EQ(r.exitCode, 10);
  EXPECT_NE(r.errors.find("libSimpleIO-UM.so"), std::string::npos) << "the loader reports here";
  EXPECT_EQ(r.errors.find("kelvousb-c-window"), std::string::npos);
  EXPECT_EQ(r.errors.find("libQt6"), std::string::npos);
}

// No display server behind either variable: a build with the window says
// which it tried and where to go instead (the command line, its manual
// page), one without says how the command line is used. One argument is
// window mode too, so "kelvousb-c --help" on a server gets the same.
TEST_F(CommandLineProcess, WindowModeWithoutAWindowSaysSoAndEndsWith1) {
  std::vector<std::string> env = Env();
  // Both display variables point at nothing that answers, and QT_QPA_PLATFORM is set empty.
  env.insert(env.end(), {"DISPLAY=:9917", "WAYLAND_DISPLAY=kelvo-no-compositor",
                         "XDG_RUNTIME_DIR=" + dir_.string(), "QT_QPA_PLATFORM="});
  // No arguments and a single --help both take window mode.
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"--help"}}) {
    const ProcessResult r = RunProcess((kBin / "kelvousb-c").string(), args, env);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.output, "");
    // Only a Qt build prints this exact text; any other build prints one line naming the program.
    if (std::string_view(KELVO_TOOLKIT_BACKEND_NAME) == "qt") {
      EXPECT_EQ(r.errors,
                "kelvousb-c: cannot open a display (DISPLAY=\":9917\", "
                "WAYLAND_DISPLAY=\"kelvo-no-compositor\")\n"
                "kelvousb-c ALIAS on|off|reset|status (see: man kelvousb-c)\n");
    } else {
      EXPECT_NE(r.errors.find("kelvousb-c"), std::string::npos);
      EXPECT_EQ(std::count(r.errors.begin(), r.errors.end(), '\n'), 1) << r.errors;
    }
  }
}

}  // namespace
}  // namespace kelvo::testing
