// The built simpleio-sim run as a process, as scripts run it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "testing/process.h"
#include "testing/temp_folder.h"

namespace kelvo::sim {
namespace {

// Only standard output is kept, because the tests compare printed text and exit codes.
struct ToolRun {
  int exitCode;
  std::string out;  // standard output only
};

class ToolProcess : public ::testing::Test {
 protected:
  // The last argument, 1, replaces any SIMPLEIO_SIM_BUS already set, so each run uses this test's
  // bus file.
  void SetUp() override { ASSERT_EQ(::setenv("SIMPLEIO_SIM_BUS", busFile.c_str(), 1), 0); }

  static ToolRun Tool(const std::vector<std::string>& arguments) {
    const kelvo::testing::ProcessResult run = kelvo::testing::RunProcess(SIMPLEIO_SIM_TOOL, arguments);
    return {run.exitCode, run.output};
  }

  testing::TempFolder folder;
  std::filesystem::path busFile = folder.Path() / "nested" / "bus";
};

// Each command is a separate process, so the boxes persist only through the bus file. Tool
// commands leave the journal empty.
TEST_F(ToolProcess, SetsUpBoxesThatLaterRunsSee) {
  EXPECT_EQ(Tool({"add", "Büro-KL3"}).out, "0\n");
  EXPECT_EQ(Tool({"add"}).out, "1\n");
  EXPECT_EQ(Tool({"set", "1", "pin3=2"}).exitCode, 0);
  EXPECT_EQ(Tool({"pins", "1"}).out, "2 0\n");
  EXPECT_EQ(Tool({"eeprom", "0"}).out, "66 252 114 111 45 75 76 51 0 0 0 0 0 0 0 0 0 0 0 0 3 22\n");
  EXPECT_EQ(Tool({"journal"}).out, "");
  const std::string table = Tool({"list"}).out;
  EXPECT_NE(table.find("\n0      SIM-000001    Büro-KL3 "), std::string::npos) << table;
  EXPECT_NE(table.find("\n1      SIM-000002    "), std::string::npos) << table;
  EXPECT_NE(testing::FileBytes(busFile).find("serial SIM-000002\n"), std::string::npos);
}

// A wrong use ends with 2 and a damaged bus with 1; in both cases the file's bytes are left
// exactly as they were. The damage is the file cut to its first 100 bytes.
TEST_F(ToolProcess, WrongUseAndDamagedBusEndNonZeroAndTouchNothing) {
  ASSERT_EQ(Tool({"add", "x"}).exitCode, 0);
  const std::string before = testing::FileBytes(busFile);
  EXPECT_EQ(Tool({}).exitCode, 2);
  EXPECT_EQ(Tool({"remove", "1"}).exitCode, 2);
  EXPECT_EQ(Tool({"add", "€"}).exitCode, 2);
  EXPECT_EQ(testing::FileBytes(busFile), before);
  testing::WriteFileBytes(busFile, before.substr(0, 100));
  EXPECT_EQ(Tool({"add", "y"}).exitCode, 1);
  EXPECT_EQ(Tool({"reset"}).exitCode, 1);
  EXPECT_EQ(testing::FileBytes(busFile), before.substr(0, 100));
}

}  // namespace
}  // namespace kelvo::sim
