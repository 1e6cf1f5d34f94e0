// The parsed bus a file store keeps between operations: every change made
// behind its back is seen by its next operation, however little it changed
// on disk, a file damaged after a good read is reported and left as it is,
// files of format 1 still read, and the journal, kept open for appending,
// stays whole under writers in several processes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <thread>

#include "simpleio/sim/bus_format.h"
#include "simpleio/sim/file_bus_store.h"
#include "simpleio/sim/sim_library.h"
#include "testing/virtual_clock.h"
#include "testing/temp_folder.h"

namespace kelvo::sim {
namespace {

using testing::FileBytes;
using testing::TempFolder;
using testing::WriteFileBytes;

SimBus Current(BusStore& reader) {
  SimBus seen;
  const StoreStatus status = reader.Read([&](const SimBus& bus) { seen = bus; });
  EXPECT_TRUE(status.Ok()) << status.error;
  return seen;
}

bool SetLatches(BusStore& store, std::uint8_t latches) {
  return store
      .Modify([&](SimBus& bus) {
        bus.chips.at(0).latches = latches;
        return true;
      })
      .Ok();
}

// Writes `bytes` into the file in place (same inode) and gives it back the
// last-write time it had before.
void OverwriteKeepingTime(const std::filesystem::path& file, const std::string& bytes) {
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::futimens(fd, times), 0);
  ::close(fd);
  struct stat after {};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  ASSERT_EQ(after.st_ino, before.st_ino);
  ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

// Runs `work` in a child process and expects it to end with 0.
void InChildProcess(const std::function<bool()>& work) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(work() ? 0 : 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

class FileBusCache : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(store.Modify([](SimBus& bus) {
                       AddBox(bus, u"Lager");
                       return true;
                     }).Ok());
    ASSERT_EQ(Current(store).chips.at(0).latches, 0);  // now parsed and kept
  }

  TempFolder folder;
  std::filesystem::path busFile = folder.Path() / "sim" / "bus";
  VirtualClock clock;
  FileBusStore store{busFile, clock};
};

// Each way of changing the bus behind the store's back sets latches 0x08,
// which takes exactly as many bytes as the 0 there before.
struct ChangeBehind {
  const char* name;
  std::function<void(const std::filesystem::path& busFile)> change;
};

class FileBusCacheChange : public FileBusCache, public ::testing::WithParamInterface<ChangeBehind> {};

TEST_P(FileBusCacheChange, IsSeenByTheNextOperation) {
  const std::string before = FileBytes(busFile);
  GetParam().change(busFile);
  ASSERT_EQ(FileBytes(busFile).size(), before.size());
  EXPECT_EQ(Current(store).chips.at(0).latches, 0x08);
  // and a change built on it keeps it
  ASSERT_TRUE(store.Modify([](SimBus& bus) {
                     bus.chips.at(0).inputs = 1;
                     return true;
                   }).Ok());
  FileBusStore fresh(busFile, clock);
  const SimBus reread = Current(fresh);
  EXPECT_EQ(reread.chips.at(0).latches, 0x08);
  EXPECT_EQ(reread.chips.at(0).inputs, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, FileBusCacheChange,
    ::testing::Values(
        ChangeBehind{"AnotherStoreInThisProcess",
                     [](const std::filesystem::path& busFile) {
                       VirtualClock clock;
                       FileBusStore other(busFile, clock);
                       ASSERT_TRUE(SetLatches(other, 0x08));
                     }},
        ChangeBehind{"AnotherProcess",
                     [](const std::filesystem::path& busFile) {
                       InChildProcess([&] {
                         VirtualClock clock;
                         FileBusStore other(busFile, clock);
                         return SetLatches(other, 0x08);
                       });
                     }},
        // Same file, same size, same last-write time: only the generation in
        // the first bytes tells the new content from the old.
        ChangeBehind{"InPlaceSameSizeSameTime",
                     [](const std::filesystem::path& busFile) {
                       auto parsed = ParseBus(FileBytes(busFile));
                       SimBus bus = std::get<SimBus>(parsed);
                       bus.chips.at(0).latches = 0x08;
                       ++bus.generation;
                       OverwriteKeepingTime(busFile, FormatBus(bus));
                     }},
        ChangeBehind{"LibraryCallInAnotherProcess",
                     [](const std::filesystem::path& busFile) {
                       InChildProcess([&] {
                         VirtualClock clock;
                         FileBusStore other(busFile, clock);
                         SimLibrary library(other, clock);
                         library.InitMCP2200(kKelvoVendorId, kKelvoProductId);
                         return library.SelectDevice(0) == kSimOk && library.SetPin(3) == kSimOk;
                       });
                     }}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(FileBusCache, GenerationCountsEveryStoredChange) {
  const std::uint64_t first = Current(store).generation;
  for (std::uint8_t latches : std::vector<std::uint8_t>{0x08, 0x10, 0x00}) {
    ASSERT_TRUE(SetLatches(store, latches));
  }
  FileBusStore other(busFile, clock);
  EXPECT_EQ(Current(other).generation, first + 3);
  ASSERT_TRUE(SetLatches(other, 0x00));  // no change: nothing written, nothing counted
  EXPECT_EQ(Current(store).generation, first + 3);
}

TEST_F(FileBusCache, DamageAfterAGoodReadIsReportedEveryTimeAndLeftAsItIs) {
  const std::string damaged = "simpleio-sim bus 2\ngeneration 99\nnext-id x\n";
  WriteFileBytes(busFile, damaged);
  for (int attempt = 0; attempt < 2; ++attempt) {
    const StoreStatus read = store.Read([](const SimBus&) { ADD_FAILURE() << "read a damaged bus"; });
    EXPECT_NE(read.error.find("beschädigt, Zeile 3"), std::string::npos) << read.error;
    EXPECT_FALSE(SetLatches(store, 0x08));
    EXPECT_FALSE(store.Reset(1).Ok());
  }
  SimLibrary library(store, clock);
  library.InitMCP2200(kKelvoVendorId, kKelvoProductId);
  EXPECT_EQ(library.GetNoOfDevices(), kSimBusUnavailable);
  EXPECT_EQ(FileBytes(busFile), damaged);
}

TEST_F(FileBusCache, AFileOfFormatOneReadsAndItsFirstChangeWritesTheCurrentFormat) {
  SimBus bus = Current(store);
  bus.generation = 0;
  std::string text = FormatBus(bus);
  text.replace(0, text.find("next-id"), "simpleio-sim bus 1\n");
  // Neither generation nor serials in format 1: the boxes' serials come from their ids.
  for (std::size_t at; (at = text.find("\nserial ")) != std::string::npos;) {
    text.erase(at + 1, text.find('\n', at + 1) - at);
  }
  ASSERT_FALSE(bus.chips.empty());
  WriteFileBytes(busFile, text);
  EXPECT_EQ(Current(store), bus);
  EXPECT_EQ(FileBytes(busFile), text);  // reading writes nothing
  ASSERT_TRUE(SetLatches(store, 0x10));
  EXPECT_EQ(FileBytes(busFile).rfind("simpleio-sim bus 3\ngeneration 1\n", 0), 0u);
  FileBusStore fresh(busFile, clock);
  EXPECT_EQ(Current(fresh).chips[0].latches, 0x10);
}

TEST_F(FileBusCache, ABusFolderRemovedAndMadeAnewIsSeenAndJournalledInto) {
  SimLibrary library(store, clock);
  library.InitMCP2200(kKelvoVendorId, kKelvoProductId);
  std::filesystem::remove_all(busFile.parent_path());
  {
    FileBusStore other(busFile, clock);
    ASSERT_TRUE(other.Modify([](SimBus& bus) {
                       AddBox(bus, u"neu");
                       AddBox(bus, u"neu");
                       return true;
                     }).Ok());
  }
  library.InitMCP2200(kKelvoVendorId, kKelvoProductId);
  EXPECT_EQ(library.GetNoOfDevices(), 2);
  std::vector<std::string> journal;
  ASSERT_TRUE(store.ReadJournal(journal).Ok());
  EXPECT_EQ(journal, (std::vector<std::string>{"0 InitMCP2200(1240, 223) = 0", "0 GetNoOfDevices() = 2"}));
}

TEST_F(FileBusCache, AJournalEmptiedByAnotherStoreIsAppendedToFromItsStart) {
  ASSERT_TRUE(store.AppendJournal("vorher").Ok());
  ASSERT_TRUE(FileBusStore(busFile, clock).Reset(0).Ok());
  ASSERT_TRUE(store.AppendJournal("nachher").Ok());
  EXPECT_EQ(FileBytes(busFile.string() + ".journal"), "nachher\n");
}

// Long lines from two processes of two threads each: every line arrives
// whole, none is lost, and each writer's lines keep their order.
TEST_F(FileBusCache, JournalLinesStayWholeUnderConcurrentWriters) {
  constexpr int kLines = 200;
  const std::string filler(3000, 'x');
  const auto writeLines = [&](const std::string& who) {
    VirtualClock own;
    FileBusStore writer(busFile, own);
    bool ok = true;
    for (int i = 0; i < kLines; ++i) {
      ok = writer.AppendJournal(who + " " + std::to_string(i) + " " + filler).Ok() && ok;
    }
    return ok;
  };
  const auto twoThreads = [&](const std::string& process) {
    bool secondOk = false;
    std::thread second([&] { secondOk = writeLines(process + "b"); });
    const bool firstOk = writeLines(process + "a");
    second.join();
    return firstOk && secondOk;
  };
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(twoThreads("p2") ? 0 : 1);
  EXPECT_TRUE(twoThreads("p1"));
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  std::vector<std::string> journal;
  ASSERT_TRUE(store.ReadJournal(journal).Ok());
  ASSERT_EQ(journal.size(), 4u * kLines);
  std::map<std::string, int> nextOf;
  for (const std::string& line : journal) {
    const std::size_t blank = line.find(' ');
    const std::size_t second = line.find(' ', blank + 1);
    ASSERT_NE(second, std::string::npos) << line.substr(0, 40);
    const std::string who = line.substr(0, blank);
    EXPECT_EQ(line.substr(blank + 1, second - blank - 1), std::to_string(nextOf[who]++)) << who;
    EXPECT_EQ(line.substr(second + 1), filler) << who;
  }
  EXPECT_EQ(nextOf.size(), 4u);
}

}  // namespace
}  // namespace kelvo::sim
