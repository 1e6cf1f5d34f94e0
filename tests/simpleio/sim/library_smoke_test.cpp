// The built libSimpleIO-UM.so as the program loads it: opened by absolute
// path, its functions found by name, its boxes in the bus file that
// SIMPLEIO_SIM_BUS names.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "abi/simpleio_abi.h"
#include "simpleio/sim/file_bus_store.h"
#include "testing/virtual_clock.h"
#include "testing/temp_folder.h"

namespace kelvo::sim {
namespace {

// SIMPLEIO_FUNCTIONS applies the macro once per exported function, so the struct gets a null
// pointer member of type abi::NameFn for each one.
struct Functions {
#define SIMPLEIO_MEMBER(Result, Name, Params, Args) abi::Name##Fn Name = nullptr;
  SIMPLEIO_FUNCTIONS(SIMPLEIO_MEMBER)
#undef SIMPLEIO_MEMBER
};

TEST(SimulatedLibrary, ExportsEveryFunctionAndSwitchesABoxInTheBusFile) {
  testing::TempFolder folder;
  const std::filesystem::path busFile = folder.Path() / "bus";
  VirtualClock clock;
  FileBusStore store(busFile, clock);
  ASSERT_TRUE(store.Modify([](SimBus& bus) {
                     AddBox(bus, u"erste");
                     AddBox(bus, u"zweite");
                     return true;
                   }).Ok());
  ASSERT_EQ(::setenv("SIMPLEIO_SIM_BUS", busFile.c_str(), 1), 0);

  void* library = ::dlopen(SIMPLEIO_SIM_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << ::dlerror();
  Functions f;
// Each function is looked up by its name as a string, and the ASSERT ends the test at the first
// name the library does not export.
#define SIMPLEIO_FIND(Result, Name, Params, Args)                          \
  f.Name = reinterpret_cast<abi::Name##Fn>(::dlsym(library, #Name));      \
  ASSERT_NE(f.Name, nullptr) << #Name;
  SIMPLEIO_FUNCTIONS(SIMPLEIO_FIND)
#undef SIMPLEIO_FIND

  EXPECT_EQ(f.InitMCP2200(0x04D8, 0x00DF), 0);
  EXPECT_EQ(f.GetNoOfDevices(), 2);
  EXPECT_EQ(f.SelectDevice(1), 0);
  EXPECT_EQ(f.IsConnected(), 1);
  // Box 1 was added with "zweite", so the first byte of its alias record at 230 is 'z'.
  EXPECT_EQ(f.ReadEEPROM(230), 'z');
  EXPECT_EQ(f.SetPin(3), 0);
  EXPECT_EQ(f.ReadPinValue(3), 1);
  EXPECT_EQ(f.ConfigureMCP2200(0xE7, 19200, 0, 0, false, true, false, true), 1);
  ::dlclose(library);

  SimBus bus;
  ASSERT_TRUE(store.Read([&](const SimBus& current) { bus = current; }).Ok());
  // SetPin(3) sets bit 3 of box 1's latches, 1 << 3 = 0x08, and box 0 stays untouched.
  EXPECT_EQ(bus.chips[1].latches, 0x08);
  EXPECT_EQ(bus.chips[0].latches, 0x00);
  std::vector<std::string> journal;
  ASSERT_TRUE(store.ReadJournal(journal).Ok());
  // 8 lines, one for each call above, from InitMCP2200 at index 0 to ConfigureMCP2200 at index 7,
  // with SetPin at index 5.
  ASSERT_EQ(journal.size(), 8u);
  const std::regex line(R"(\d+ [A-Za-z0-9]+\([-0-9, ]*\) = -?\d+)");
  for (const std::string& entry : journal) EXPECT_TRUE(std::regex_match(entry, line)) << entry;
  // Comparing from the first space skips the leading number, so the check does not depend on it.
  EXPECT_EQ(journal[0].substr(journal[0].find(' ')), " InitMCP2200(1240, 223) = 0");
  EXPECT_EQ(journal[5].substr(journal[5].find(' ')), " SetPin(3) = 0");
}

// The identity extension of the built library: each box's serial as the bus
// file keeps it, also for a file written before serials existed.
TEST(SimulatedLibrary, TellsEachSelectedBoxsSerialFromTheBusFile) {
  testing::TempFolder folder;
  const std::filesystem::path busFile = folder.Path() / "bus";
  // Format 2: no serial lines; its boxes read as SIM- and their ids.
  std::string box = "usb vendor=1240 product=223\n"
                    "config io-map=231 alt-pins=64 default-outputs=0 alt-options=2 baud-divisor=624\n"
                    "pins latches=0 inputs=0\nforced-reads - - - - - - - -\nfaults\neeprom " +
                    std::string(512, '0') + "\n";
  // The file has boxes with ids 4 and 7, so their serials come out as SIM-000004 and SIM-000007,
  // each 10 characters long, which getId returns.
  testing::WriteFileBytes(busFile, "simpleio-sim bus 2\ngeneration 3\nnext-id 8\nreset-ms 0\nchip 4\n" +
                                       box + "chip 7\n" + box + "end\n");
  ASSERT_EQ(::setenv("SIMPLEIO_SIM_BUS", busFile.c_str(), 1), 0);

  void* library = ::dlopen(SIMPLEIO_SIM_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << ::dlerror();
  Functions f;
#define SIMPLEIO_FIND(Result, Name, Params, Args)                          \
  f.Name = reinterpret_cast<abi::Name##Fn>(::dlsym(library, #Name));      \
  ASSERT_NE(f.Name, nullptr) << #Name;
  SIMPLEIO_FUNCTIONS(SIMPLEIO_FIND)
#undef SIMPLEIO_FIND
  const auto getId = reinterpret_cast<abi::GetSelectedDeviceIdFn>(::dlsym(library, "GetSelectedDeviceId"));
  ASSERT_NE(getId, nullptr);

  char id[SIMPLEIO_DEVICE_ID_MAX + 1];
  f.InitMCP2200(0x04D8, 0x00DF);
  // Before any SelectDevice call, no box is selected, so no id is returned.
  EXPECT_EQ(getId(id, sizeof id), SIMPLEIO_NO_DEVICE_ID);
  ASSERT_EQ(f.SelectDevice(0), 0);
  ASSERT_EQ(getId(id, sizeof id), 10);
  EXPECT_STREQ(id, "SIM-000004");
  ASSERT_EQ(f.SelectDevice(1), 0);
  ASSERT_EQ(getId(id, sizeof id), 10);
  EXPECT_STREQ(id, "SIM-000007");
  // The SetPin makes the library write the file, so the serials that were derived from ids are
  // then stored as serial lines.
  EXPECT_EQ(f.SetPin(3), 0) << "a change writes the bus back, in the new format";
  ASSERT_EQ(getId(id, sizeof id), 10);
  EXPECT_STREQ(id, "SIM-000007");
  ::dlclose(library);

  const std::string written = testing::FileBytes(busFile);
  EXPECT_EQ(written.rfind("simpleio-sim bus 3\n", 0), 0u);
  EXPECT_NE(written.find("chip 4\nserial SIM-000004\n"), std::string::npos);
  EXPECT_NE(written.find("chip 7\nserial SIM-000007\n"), std::string::npos);
}

}  // namespace
}  // namespace kelvo::sim
