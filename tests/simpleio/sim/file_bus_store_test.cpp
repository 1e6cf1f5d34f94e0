// The bus in a file shared by processes: missing, damaged and unreadable
// files, the journal, and many changes from threads and processes at once.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <thread>

#include "simpleio/sim/bus_format.h"
#include "simpleio/sim/sim_library.h"
#include "simpleio/sim/sim_tool.h"
#include "testing/virtual_clock.h"
#include "testing/temp_folder.h"

namespace kelvo::sim {
namespace {

using testing::FileBytes;
using testing::TempFolder;
using testing::WriteFileBytes;

// Each test gets its own temporary folder and a bus path two folders deep below it, so the store's
// first write has to create both folders.
class FileBusStoreTest : public ::testing::Test {
 protected:
  // What `reader` reads now, or an empty bus when it fails.
  static SimBus Current(BusStore& reader) {
    SimBus seen;
    const StoreStatus status = reader.Read([&](const SimBus& bus) { seen = bus; });
    EXPECT_TRUE(status.Ok()) << status.error;
    return seen;
  }
  // The change always accepts itself by returning true, so any failed status comes from the store,
  // not from the change.
  static StoreStatus AddBoxTo(BusStore& target, std::u16string_view alias) {
    return target.Modify([&](SimBus& bus) {
      AddBox(bus, alias);
      return true;
    });
  }

  TempFolder folder;
  std::filesystem::path busFile = folder.Path() / "state" / "simpleio-sim" / "bus";
  VirtualClock clock;
  FileBusStore store{busFile, clock};
};

// The clock reads 42 at the first read, so a missing file reads as an empty bus reset at the
// clock's current time.
TEST_F(FileBusStoreTest, MissingFileIsAnEmptyBusJustResetAndReadingWritesNothing) {
  clock.Advance(42);
  const SimBus bus = Current(store);
  EXPECT_TRUE(bus.chips.empty());
  EXPECT_EQ(bus.resetTimeMs, 42u);
  // The vector starts with "old" so the check shows that ReadJournal replaces its contents rather
  // than adding to them.
  std::vector<std::string> journal = {"old"};
  EXPECT_TRUE(store.ReadJournal(journal).Ok());
  EXPECT_TRUE(journal.empty());
  // Not even the top "state" folder appears, so reading a missing bus leaves the disk untouched.
  EXPECT_FALSE(std::filesystem::exists(folder.Path() / "state"));
}

TEST_F(FileBusStoreTest, FirstChangeMakesTheFolderAndAFileOtherStoresRead) {
  ASSERT_TRUE(AddBoxTo(store, u"Lager").Ok());
  FileBusStore other(busFile, clock);
  const SimBus bus = Current(other);
  ASSERT_EQ(bus.chips.size(), 1u);
  // Byte 230 holds the first character of the alias record, here the 'L' of "Lager".
  EXPECT_EQ(bus.chips[0].eeprom[230], 'L');
  // The file is exactly FormatBus of the bus another store parses from it, so writing and reading
  // agree byte for byte.
  EXPECT_EQ(FileBytes(busFile), FormatBus(bus));
}

TEST_F(FileBusStoreTest, DeclinedChangeStoresNothing) {
  // Returning false declines the change: the added box is dropped, and since there is no file yet,
  // none is created.
  ASSERT_TRUE(store.Modify([](SimBus& bus) {
                     AddBox(bus, u"x");
                     return false;
                   }).Ok());
  EXPECT_FALSE(std::filesystem::exists(busFile));
  ASSERT_TRUE(AddBoxTo(store, u"y").Ok());
  const std::string before = FileBytes(busFile);
  // Even clearing every box writes nothing when the change is declined.
  ASSERT_TRUE(store.Modify([](SimBus& bus) {
                     bus.chips.clear();
                     return false;
                   }).Ok());
  EXPECT_EQ(FileBytes(busFile), before);
}

// Changes of the same size in quick succession must not be mistaken for the
// text a store has already parsed.
TEST_F(FileBusStoreTest, EveryChangeByAnotherStoreIsSeen) {
  ASSERT_TRUE(AddBoxTo(store, u"x").Ok());
  FileBusStore window(busFile, clock);
  // Each value is as long on disk as the one before, and 0x08 comes back after 0x10, so only a
  // real re-read can give the right value each time.
  for (std::uint8_t latches : std::vector<std::uint8_t>{0x08, 0x10, 0x08, 0x00, 0x18}) {
    ASSERT_EQ(Current(window).chips[0].latches, Current(store).chips[0].latches);
    ASSERT_TRUE(store.Modify([&](SimBus& bus) {
                       bus.chips[0].latches = latches;
                       return true;
                     }).Ok());
    EXPECT_EQ(Current(window).chips[0].latches, latches);
  }
}

TEST_F(FileBusStoreTest, LibrariesInTwoStoresSeeEachOthersChanges) {
  ASSERT_TRUE(AddBoxTo(store, u"x").Ok());
  FileBusStore commandLineStore(busFile, clock);
  SimLibrary window(store, clock);
  SimLibrary commandLine(commandLineStore, clock);
  // Both libraries initialise and select box 0 through their own stores, which makes four journal
  // lines.
  for (SimLibrary* library : {&window, &commandLine}) {
    library->InitMCP2200(kKelvoVendorId, kKelvoProductId);
    ASSERT_EQ(library->SelectDevice(0), kSimOk);
  }
  EXPECT_EQ(window.ReadPinValue(3), 0);
  EXPECT_EQ(commandLine.SetPin(3), kSimOk);
  EXPECT_EQ(window.ReadPinValue(3), 1);
  std::vector<std::string> journal;
  ASSERT_TRUE(store.ReadJournal(journal).Ok());
  // 7 = two InitMCP2200 and two SelectDevice calls, then ReadPinValue, SetPin and ReadPinValue,
  // all in the one journal that both stores share.
  EXPECT_EQ(journal.size(), 7u);
  EXPECT_EQ(journal.back(), "0 ReadPinValue(3) = 1");
}

TEST_F(FileBusStoreTest, ResetEmptiesBusAndJournalAndNeverGivesAnIdAgain) {
  ASSERT_TRUE(AddBoxTo(store, u"a").Ok());
  ASSERT_TRUE(AddBoxTo(store, u"b").Ok());
  const std::uint64_t lastId = Current(store).chips.back().id;
  ASSERT_TRUE(store.AppendJournal("1 IsConnected() = 0").Ok());
  ASSERT_TRUE(store.Reset(500).Ok());
  const SimBus bus = Current(store);
  EXPECT_TRUE(bus.chips.empty());
  EXPECT_EQ(bus.resetTimeMs, 500u);
  std::vector<std::string> journal;
  ASSERT_TRUE(store.ReadJournal(journal).Ok());
  EXPECT_TRUE(journal.empty());
  ASSERT_TRUE(AddBoxTo(store, u"c").Ok());
  // The new box's id is above every id given before the reset, so Reset does not rewind the id
  // counter.
  EXPECT_GT(Current(store).chips[0].id, lastId);
}

TEST_F(FileBusStoreTest, JournalKeepsLinesInOrder) {
  const std::vector<std::string> lines = {"0 InitMCP2200(1240, 223) = 0", "5 IsConnected() = 0",
                                          "5012 SetPin(3) = 0"};
  for (const std::string& line : lines) ASSERT_TRUE(store.AppendJournal(line).Ok());
  std::vector<std::string> journal;
  // The lines are read through a new store, so they come from the journal file and not from the
  // writing store's memory.
  ASSERT_TRUE(FileBusStore(busFile, clock).ReadJournal(journal).Ok());
  EXPECT_EQ(journal, lines);
}

// The name becomes the test-name suffix, and the bytes are written as the bus file before each
// test.
struct DamagedFile {
  const char* name;
  std::string bytes;
};

std::string ValidBusText() {
  SimBus bus;
  AddBox(bus, u"Büro-KL3");
  AddBox(bus, u"Lager");
  return FormatBus(bus);
}

class FileBusStoreDamage : public FileBusStoreTest, public ::testing::WithParamInterface<DamagedFile> {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(busFile.parent_path());
    WriteFileBytes(busFile, GetParam().bytes);
  }
  void ExpectUntouched() const { EXPECT_EQ(FileBytes(busFile), GetParam().bytes); }
};

TEST_P(FileBusStoreDamage, IsAClearErrorNamingTheFileAndTheLine) {
  const StoreStatus status = store.Read([](const SimBus&) { ADD_FAILURE() << "read a damaged bus"; });
  EXPECT_NE(status.error.find(busFile.string()), std::string::npos) << status.error;
  EXPECT_NE(status.error.find("Zeile "), std::string::npos) << status.error;
}

TEST_P(FileBusStoreDamage, NoStoreOperationWritesOverIt) {
  bool changeRan = false;
  // The change would accept itself if it ran (the assignment yields true), so a false changeRan
  // shows that Modify failed before calling it.
  EXPECT_FALSE(store.Modify([&](SimBus&) { return changeRan = true; }).Ok());
  EXPECT_FALSE(changeRan);
  EXPECT_FALSE(store.Reset(1).Ok());
  ExpectUntouched();
}

TEST_P(FileBusStoreDamage, LibraryFindsNoBoxAndWritesNothing) {
  SimLibrary library(store, clock);
  library.InitMCP2200(kKelvoVendorId, kKelvoProductId);
  // Any result at or below zero passes, since a damaged bus is reported in place of a count.
  EXPECT_LE(library.GetNoOfDevices(), 0);
  EXPECT_NE(library.SelectDevice(0), 0);
  EXPECT_NE(library.SetPin(3), 0);
  EXPECT_NE(library.LastStoreError().find(busFile.string()), std::string::npos);
  ExpectUntouched();
}

TEST_P(FileBusStoreDamage, ToolFailsWithTheMessageAndWritesNothing) {
  // Read-only commands such as list and pins must fail too: each gives kToolBusFailed, names the
  // file on err and prints nothing on out.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"add", "x"}, {"reset"}, {"set", "0", "pin3=1"}, {"remove", "0"}, {"list"}, {"pins", "0"}}) {
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunSimTool(args, store, clock, out, err), kToolBusFailed) << args[0];
    EXPECT_NE(err.str().find(busFile.string()), std::string::npos) << err.str();
    EXPECT_EQ(out.str(), "") << args[0];
  }
  ExpectUntouched();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileBusStoreDamage,
    ::testing::Values(DamagedFile{"Empty", ""},
                      DamagedFile{"Truncated", ValidBusText().substr(0, ValidBusText().size() / 2)},
                      DamagedFile{"Garbage", std::string("\x7f" "ELF\x02\x01\x01\0\0\xff\n\n", 12)},
                      DamagedFile{"WrongMagic", "simpleio-sim bus 9\n" + ValidBusText().substr(19)},
                      DamagedFile{"OutOfRange", [] {
                                    std::string text = ValidBusText();
                                    // Both strings are 10 characters long, so only the value of
                                    // the first io-map changes, from 231 to 300.
                                    text.replace(text.find("io-map=231"), 10, "io-map=300");
                                    return text;
                                  }()}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(FileBusStoreTest, UnreadableBusIsAnErrorAndStaysAsItWas) {
  // A folder stands where the file belongs, so the file cannot be read or replaced, and the store
  // must report this rather than remove the folder.
  std::filesystem::create_directories(busFile / "inside");  // a folder where the file should be
  const StoreStatus status = store.Read([](const SimBus&) { ADD_FAILURE() << "read a folder"; });
  EXPECT_NE(status.error.find(busFile.string()), std::string::npos) << status.error;
  EXPECT_FALSE(AddBoxTo(store, u"x").Ok());
  EXPECT_TRUE(std::filesystem::is_directory(busFile / "inside"));
}

TEST(FileBusStoreWithoutPath, FailsSayingWhichVariableToSet) {
  VirtualClock clock;
  // An empty path, which BusFilePath returns when no variable gives one.
  FileBusStore store({}, clock);
  std::vector<std::string> journal;
  // All five operations run while the list is built, and each must name the variable that supplies
  // the path.
  for (const StoreStatus& status :
       {store.Read([](const SimBus&) {}), store.Modify([](SimBus&) { return true; }),
        store.Reset(0), store.AppendJournal("x"), store.ReadJournal(journal)}) {
    EXPECT_NE(status.error.find("SIMPLEIO_SIM_BUS"), std::string::npos) << status.error;
  }
}

// One read-modify-write that adds 1 to the 16-bit count in EEPROM bytes 0
// and 1 of box 0, and a journal line for it.
bool CountOnce(BusStore& target, const std::string& who) {
  const StoreStatus changed = target.Modify([](SimBus& bus) {
    auto& eeprom = bus.chips.at(0).eeprom;
    // Example: bytes 1 and 255 give 256 + 255 + 1 = 512, which is stored back as 2 and 0.
    const int count = eeprom[0] * 256 + eeprom[1] + 1;
    eeprom[0] = static_cast<std::uint8_t>(count / 256);
    eeprom[1] = static_cast<std::uint8_t>(count % 256);
    return true;
  });
  // The journal line is written only after the Modify succeeds, because && stops at the first
  // failure.
  return changed.Ok() && target.AppendJournal(who + " counted").Ok();
}

// Each writer has its own store and clock, so threads and processes share nothing but the files.
bool CountMany(const std::filesystem::path& busFile, const std::string& who, int times) {
  VirtualClock clock;
  FileBusStore own(busFile, clock);
  bool allDone = true;
  // CountOnce stands before &&, so it keeps running after an earlier failure and every one of the
  // `times` attempts is made.
  for (int i = 0; i < times; ++i) allDone = CountOnce(own, who) && allDone;
  return allDone;
}

class FileBusStoreConcurrency : public FileBusStoreTest {
 protected:
  static constexpr int kTimes = 300;
  void SetUp() override { ASSERT_TRUE(AddBoxTo(store, u"Zähler").Ok()); }
  void ExpectNothingLost() {
    const SimBus bus = Current(store);
    // Two writers of 300 counts each should give 600, which fits the two bytes; a lost
    // read-modify-write shows up as a smaller number.
    EXPECT_EQ(bus.chips[0].eeprom[0] * 256 + bus.chips[0].eeprom[1], 2 * kTimes);
    std::vector<std::string> journal;
    ASSERT_TRUE(store.ReadJournal(journal).Ok());
    ASSERT_EQ(journal.size(), 2u * kTimes);
    std::map<std::string, int> perWriter;
    // Lines are counted by their text, so both a lost line and a line merged with another show up
    // as a wrong count.
    for (const std::string& line : journal) ++perWriter[line];
    EXPECT_EQ(perWriter["first counted"], kTimes);
    EXPECT_EQ(perWriter["second counted"], kTimes);
  }
};

TEST_F(FileBusStoreConcurrency, TwoThreadsLoseNoUpdate) {
  bool secondDone = false;
  std::thread second([&] { secondDone = CountMany(busFile, "second", kTimes); });
  const bool firstDone = CountMany(busFile, "first", kTimes);
  second.join();
  EXPECT_TRUE(firstDone);
  EXPECT_TRUE(secondDone);
  ExpectNothingLost();
}

TEST_F(FileBusStoreConcurrency, TwoProcessesLoseNoUpdate) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // _exit ends the child without running the exit handlers it inherited from the test program, and
  // its status reports whether all counts succeeded.
  if (child == 0) ::_exit(CountMany(busFile, "second", kTimes) ? 0 : 1);
  const bool firstDone = CountMany(busFile, "first", kTimes);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(firstDone);
  ExpectNothingLost();
}

// The environment decides where the bus lives; each case sets all three
// variables (nullopt: unset) and expects a path relative to nothing.
struct PathCase {
  const char* name;
  std::optional<std::string> bus;
  std::optional<std::string> stateHome;
  std::optional<std::string> home;
  std::string expected;
};

class BusFilePathFromEnvironment : public ::testing::TestWithParam<PathCase> {
 protected:
  void SetUp() override {
    // The current values are saved in kNames order, so TearDown can restore them by index,
    // unsetting the ones that were unset.
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      saved_.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    }
    const PathCase& c = GetParam();
    Set("SIMPLEIO_SIM_BUS", c.bus);
    Set("XDG_STATE_HOME", c.stateHome);
    Set("HOME", c.home);
  }
  void TearDown() override {
    for (std::size_t i = 0; i < saved_.size(); ++i) Set(kNames[i], saved_[i]);
  }
  static void Set(const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }

  static constexpr const char* kNames[] = {"SIMPLEIO_SIM_BUS", "XDG_STATE_HOME", "HOME"};
  std::vector<std::optional<std::string>> saved_;
};

TEST_P(BusFilePathFromEnvironment, PicksTheFirstThatIsSet) {
  EXPECT_EQ(BusFilePath(), std::filesystem::path(GetParam().expected));
}

// The cases show the order: SIMPLEIO_SIM_BUS when not empty, then XDG_STATE_HOME only when
// absolute with "simpleio-sim/bus" appended, then HOME with ".local/state/simpleio-sim/bus", and
// otherwise an empty path.
INSTANTIATE_TEST_SUITE_P(
    Cases, BusFilePathFromEnvironment,
    ::testing::Values(
        PathCase{"ExplicitFileFirst", "/tmp/b/bus", "/s", "/h", "/tmp/b/bus"},
        PathCase{"EmptyVariableCountsAsUnset", "", "/s", "/h", "/s/simpleio-sim/bus"},
        PathCase{"StateHome", std::nullopt, "/s", "/h", "/s/simpleio-sim/bus"},
        PathCase{"RelativeStateHomeIsIgnored", std::nullopt, "s", "/h", "/h/.local/state/simpleio-sim/bus"},
        PathCase{"Home", std::nullopt, std::nullopt, "/h", "/h/.local/state/simpleio-sim/bus"},
        PathCase{"Nothing", std::nullopt, std::nullopt, std::nullopt, ""}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace kelvo::sim
