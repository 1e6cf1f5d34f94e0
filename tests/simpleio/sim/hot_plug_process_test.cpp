// The built libSimpleIO-UM.so announces boxes that the bus tool plugs in
// or pulls out, through its descriptor, and nothing for pins or EEPROM.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <cstdlib>
#include <string>

#include "abi/simpleio_abi.h"
#include "testing/process.h"
#include "testing/temp_folder.h"

namespace kelvo::sim {
namespace {

class SimulatedHotPlug : public ::testing::Test {
 protected:
  testing::TempFolder folder;
  std::string busFile = (folder.Path() / "bus").string();
  void* library = nullptr;
  abi::GetDeviceChangeHandleFn handle = nullptr;
  abi::TakeDeviceChangeFn take = nullptr;

  // The variable is set before the tool runs and before the library is loaded, so the tool
  // processes and the loaded library use the same bus file, which starts reset with one box.
  void SetUp() override {
    ASSERT_EQ(::setenv("SIMPLEIO_SIM_BUS", busFile.c_str(), 1), 0);
    Tool({"reset"});
    Tool({"add", "eins"});
    library = ::dlopen(SIMPLEIO_SIM_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    handle = reinterpret_cast<abi::GetDeviceChangeHandleFn>(::dlsym(library, "GetDeviceChangeHandle"));
    take = reinterpret_cast<abi::TakeDeviceChangeFn>(::dlsym(library, "TakeDeviceChange"));
    ASSERT_NE(handle, nullptr);
    ASSERT_NE(take, nullptr);
  }
  void TearDown() override {
    if (library != nullptr) ::dlclose(library);
  }
  // Each call starts the built tool as its own process, so every change reaches the library only
  // through the file.
  void Tool(std::vector<std::string> arguments) {
    const auto result = kelvo::testing::RunProcess(SIMPLEIO_SIM_TOOL, arguments);
    ASSERT_EQ(result.exitCode, 0) << arguments[0];
  }
  // poll returns the number of ready descriptors, so 1 means the handle is readable within the
  // timeout.
  bool Readable(int timeoutMs) {
    pollfd watched{handle(), POLLIN, 0};
    return ::poll(&watched, 1, timeoutMs) == 1;
  }
};

TEST_F(SimulatedHotPlug, AnnouncesPluggedAndPulledBoxesOnly) {
  const int descriptor = handle();
  ASSERT_GE(descriptor, 0);
  EXPECT_EQ(handle(), descriptor) << "one descriptor for the process";
  EXPECT_FALSE(Readable(0));

  Tool({"add", "zwei"});
  ASSERT_TRUE(Readable(2000));
  EXPECT_EQ(take(), SIMPLEIO_DEVICE_ARRIVED);
  EXPECT_FALSE(Readable(0)) << "taking the change clears the descriptor";

  // A pin change on box 0 and an EEPROM write on box 1 still make the descriptor readable, but
  // taking it reports no plugged or pulled box.
  Tool({"set", "0", "pin3=1"});
  Tool({"eeprom", "1", "230", "65"});
  ASSERT_TRUE(Readable(2000));
  EXPECT_EQ(take(), SIMPLEIO_NO_DEVICE_CHANGE);

  Tool({"remove", "0"});
  ASSERT_TRUE(Readable(2000));
  EXPECT_EQ(take(), SIMPLEIO_DEVICE_REMOVED);
  // The removal gives one REMOVED, after which nothing is left to take.
  EXPECT_EQ(take(), SIMPLEIO_NO_DEVICE_CHANGE);
}

}  // namespace
}  // namespace kelvo::sim
