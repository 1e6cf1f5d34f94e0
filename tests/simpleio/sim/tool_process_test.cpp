// The built simpleio-sim run as a process, as scripts run it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

#include "testing/temp_folder.h"

namespace kelvo::sim {
namespace {

struct ToolRun {
  int exitCode;
  std::string out;  // standard output only
};

class ToolProcess : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::setenv("SIMPLEIO_SIM_BUS", busFile.c_str(), 1), 0); }

  // `arguments` is shell text; standard error is dropped.
  static ToolRun Tool(const std::string& arguments) {
    const std::string command = std::string("'") + SIMPLEIO_SIM_TOOL + "' " + arguments + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return {-1, ""};
    std::string out;
    char buffer[256];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int status = ::pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
  }

  testing::TempFolder folder;
  std::filesystem::path busFile = folder.Path() / "nested" / "bus";
};

TEST_F(ToolProcess, SetsUpBoxesThatLaterRunsSee) {
  EXPECT_EQ(Tool("add 'Büro-KL3'").out, "0\n");
  EXPECT_EQ(Tool("add").out, "1\n");
  EXPECT_EQ(Tool("set 1 pin3=2").exitCode, 0);
  EXPECT_EQ(Tool("pins 1").out, "2 0\n");
  EXPECT_EQ(Tool("eeprom 0").out, "66 252 114 111 45 75 76 51 0 0 0 0 0 0 0 0 0 0 0 0 3 22\n");
  EXPECT_EQ(Tool("journal").out, "");
  const std::string table = Tool("list").out;
  EXPECT_NE(table.find("\n0      SIM-000001    Büro-KL3 "), std::string::npos) << table;
  EXPECT_NE(table.find("\n1      SIM-000002    "), std::string::npos) << table;
  EXPECT_NE(testing::FileBytes(busFile).find("serial SIM-000002\n"), std::string::npos);
}

TEST_F(ToolProcess, WrongUseAndDamagedBusEndNonZeroAndTouchNothing) {
  ASSERT_EQ(Tool("add x").exitCode, 0);
  const std::string before = testing::FileBytes(busFile);
  EXPECT_EQ(Tool("").exitCode, 2);
  EXPECT_EQ(Tool("remove 1").exitCode, 2);
  EXPECT_EQ(Tool("add '€'").exitCode, 2);
  EXPECT_EQ(testing::FileBytes(busFile), before);
  testing::WriteFileBytes(busFile, before.substr(0, 100));
  EXPECT_EQ(Tool("add y").exitCode, 1);
  EXPECT_EQ(Tool("reset").exitCode, 1);
  EXPECT_EQ(testing::FileBytes(busFile), before.substr(0, 100));
}

}  // namespace
}  // namespace kelvo::sim
