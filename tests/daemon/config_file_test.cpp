// The configuration file's form: which lines are settings, and which line a
// broken file is refused at.
#include <gtest/gtest.h>

#include <variant>

#include "daemon/config_file.h"
#include "testing/temp_folder.h"

namespace kelvo::daemon {
namespace {

// Only key = value lines are returned, each with its 1-based line number. Blanks around key and
// value and a CR before the LF are removed. A # starts a comment only as the first non-blank
// character, so lab/#not-a-comment stays whole. An empty value is allowed.
TEST(ConfigFile, ReadsSettingsAndSkipsCommentsAndBlankLines) {
  const auto parsed = ParseConfigText(
      "# kelvousbd\n"
      "\n"
      "listen = ::1\r\n"
      "  port=4381  \n"
      "\t# indented comment\n"
      "mqtt-base = lab/#not-a-comment\n"
      "token-file =\n");
  ASSERT_TRUE(std::holds_alternative<std::vector<ConfigLine>>(parsed));
  const auto& lines = std::get<std::vector<ConfigLine>>(parsed);
  ASSERT_EQ(lines.size(), 4u);
  const std::vector<std::tuple<int, std::string, std::string>> expected{
      {3, "listen", "::1"}, {4, "port", "4381"}, {6, "mqtt-base", "lab/#not-a-comment"}, {7, "token-file", ""}};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].line, std::get<0>(expected[i]));
    EXPECT_EQ(lines[i].key, std::get<1>(expected[i]));
    EXPECT_EQ(lines[i].value, std::get<2>(expected[i]));
  }
}

// Only the first = splits key from value, so a=b stays the whole value.
TEST(ConfigFile, ValueKeepsEverythingAfterTheFirstEquals) {
  const auto parsed = ParseConfigText("host-name = a=b\n");
  ASSERT_TRUE(std::holds_alternative<std::vector<ConfigLine>>(parsed));
  EXPECT_EQ(std::get<std::vector<ConfigLine>>(parsed).at(0).value, "a=b");
}

// Each case must fail at the named line, with the phrase in its message. The failures are a line
// without =, a key written with --, a key that is no setting's name (Port, or an empty key), and
// any control character, NUL included.
TEST(ConfigFile, NamesTheFirstLineItCannotRead) {
  struct Case {
    std::string text;
    int line;
    std::string says;
  };
  const std::vector<Case> cases{
      {"port 4380\n", 1, "key = value"},
      {"# ok\nport = 1\n--listen = ::1\n", 3, "without \"--\""},
      {"Port = 1\n", 1, "not a setting's name"},
      {" = 1\n", 1, "not a setting's name"},
      {"port = 1\nlisten = ::1\x01\n", 2, "control character"},
      {std::string("port = 4") + '\0' + "0\n", 1, "control character"},
  };
  for (const Case& c : cases) {
    const auto parsed = ParseConfigText(c.text);
    ASSERT_TRUE(std::holds_alternative<ConfigFileError>(parsed)) << c.text;
    const auto& error = std::get<ConfigFileError>(parsed);
    EXPECT_EQ(error.line, c.line) << c.text;
    EXPECT_NE(error.message.find(c.says), std::string::npos) << error.message;
  }
}

// ReadConfigFile returns the raw text, or else a ReadError. A missing file's message holds the
// system's No such file text, and a file one byte over 64 KiB is refused by its size.
TEST(ConfigFile, ReadsAWholeFileAndRefusesAMissingOrHugeOne) {
  kelvo::testing::TempFolder folder;
  const auto file = folder.Path() / "kelvousbd.conf";
  kelvo::testing::WriteFileBytes(file, "port = 4381\n");
  const auto read = ReadConfigFile(file.string());
  ASSERT_TRUE(std::holds_alternative<std::string>(read));
  EXPECT_EQ(std::get<std::string>(read), "port = 4381\n");

  const auto missing = ReadConfigFile((folder.Path() / "missing").string());
  ASSERT_TRUE(std::holds_alternative<ReadError>(missing));
  EXPECT_NE(std::get<ReadError>(missing).message.find("No such file"), std::string::npos)
      << std::get<ReadError>(missing).message;

  kelvo::testing::WriteFileBytes(file, std::string(64 * 1024 + 1, '#'));
  const auto huge = ReadConfigFile(file.string());
  ASSERT_TRUE(std::holds_alternative<ReadError>(huge));
  EXPECT_NE(std::get<ReadError>(huge).message.find("64 KiB"), std::string::npos) << std::get<ReadError>(huge).message;
}

}  // namespace
}  // namespace kelvo::daemon
