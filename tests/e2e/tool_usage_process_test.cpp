// The tools a user types first, as processes: --help and -h print the usage
// on stdout and end with 0, --version prints the version, and a wrong verb
// or option prints what was wrong and the same usage on stderr with 2 (the
// Debian tools' rules). kelvousb-c keeps its own argument rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "testing/process.h"

namespace kelvo::testing {
namespace {

const std::string kBin = KELVO_BIN_DIR;

struct Tool {
  std::string name;
  std::string path;
};

void PrintTo(const Tool& tool, std::ostream* out) { *out << tool.name; }

std::vector<Tool> Tools() {
  std::vector<Tool> tools = {{"simpleio-sim", kBin + "/simpleio-sim"}};
#ifdef KELVO_HID_TOOL
  tools.push_back({"simpleio-hid", KELVO_HID_TOOL});
#endif
#ifdef KELVO_SERVICE_PROGRAM
  tools.push_back({"kelvousbd", KELVO_SERVICE_PROGRAM});
#endif
  return tools;
}

// Every run is bounded: a tool that took a wrong option for a start would
// otherwise run on (timeout ends it with 124, or kills it).
ProcessResult RunTool(const Tool& tool, const std::vector<std::string>& args) {
  std::vector<std::string> bounded = {"--kill-after=2", "10", tool.path};
  bounded.insert(bounded.end(), args.begin(), args.end());
  // A bus of its own, so that nothing here reaches a shared one.
  return RunProcess("/usr/bin/timeout", bounded, {"SIMPLEIO_SIM_BUS=/nonexistent/kelvo-usage-bus"});
}

std::string Describe(const Tool& tool, const std::vector<std::string>& args) {
  std::string text = tool.name;
  for (const std::string& arg : args) text += " '" + arg + "'";
  return text;
}

class ToolUsage : public ::testing::TestWithParam<Tool> {};

TEST_P(ToolUsage, HelpAndVersionGoToStdoutAndEndWith0) {
  const Tool& tool = GetParam();
  const ProcessResult help = RunTool(tool, {"--help"});
  EXPECT_EQ(help.exitCode, 0) << help.errors;
  EXPECT_EQ(help.errors, "");
  EXPECT_NE(help.output.find(tool.name), std::string::npos) << help.output;
  EXPECT_GE(std::count(help.output.begin(), help.output.end(), '\n'), 3) << "a usage, not one word";

  const ProcessResult shortHelp = RunTool(tool, {"-h"});
  EXPECT_EQ(shortHelp.exitCode, 0);
  EXPECT_EQ(shortHelp.output, help.output);
  EXPECT_EQ(shortHelp.errors, "");

  const ProcessResult version = RunTool(tool, {"--version"});
  EXPECT_EQ(version.exitCode, 0) << version.errors;
  EXPECT_EQ(version.errors, "");
  EXPECT_EQ(version.output, tool.name + " " + KELVO_PROJECT_VERSION +
                                "\nCopyright (c) 2026 The KelvoUSB-C developers. MIT licence.\n");
}

// args | what the message names
struct WrongUse {
  std::vector<std::string> args;
  std::string named;
};

TEST_P(ToolUsage, AWrongVerbOrOptionPrintsTheUsageOnStderrAndEndsWith2) {
  const Tool& tool = GetParam();
  const std::string usage = RunTool(tool, {"--help"}).output;
  ASSERT_NE(usage, "");
  std::vector<WrongUse> cases = {
      {{"--frobnicate"}, "--frobnicate"},
      {{"-z"}, "-z"},
      {{"--HELP"}, "--HELP"},
      {{"--version=1"}, "--version"},
  };
  // The service takes options only; the tools take a verb first.
  if (tool.name != "kelvousbd") {
    cases.push_back({{}, ""});
    cases.push_back({{"frobnicate"}, "frobnicate"});
    cases.push_back({{"LIST"}, "LIST"});
  }
  if (tool.name == "simpleio-hid") cases.push_back({{"list", "--all"}, ""});
  for (const WrongUse& wrong : cases) {
    const ProcessResult r = RunTool(tool, wrong.args);
    EXPECT_EQ(r.exitCode, 2) << Describe(tool, wrong.args) << ": " << r.errors;
    EXPECT_EQ(r.output, "") << Describe(tool, wrong.args);
    EXPECT_NE(r.errors.find(usage), std::string::npos) << Describe(tool, wrong.args) << ": " << r.errors;
    EXPECT_NE(r.errors.find(wrong.named), std::string::npos) << Describe(tool, wrong.args) << ": " << r.errors;
  }
}

INSTANTIATE_TEST_SUITE_P(Tools, ToolUsage, ::testing::ValuesIn(Tools()),
                         [](const ::testing::TestParamInfo<Tool>& tool) {
                           std::string name = tool.param.name;
                           std::erase(name, '-');
                           return name;
                         });

}  // namespace
}  // namespace kelvo::testing
