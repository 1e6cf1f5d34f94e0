// The message box text of window mode when SimpleIO-UM.dll cannot be used.
#include "app/windows/library_failure_message.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace kelvo {
namespace {

// In the rows, the failure holds the DLL path, then the missing function's name (empty when the
// file itself failed to load), then the reason; mustSay lists substrings the text has to contain,
// mustNotSay substrings it must not contain.
struct MessageCase {
  const char* name;
  LibraryLoadFailure failure;
  std::vector<std::u16string> mustSay;
  std::vector<std::u16string> mustNotSay;
};

// Test names and failure messages show the case's name.
void PrintTo(const MessageCase& c, std::ostream* out) { *out << c.name; }

class LibraryFailureMessageTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(LibraryFailureMessageTest, NamesWhatTheUserHasToFix) {
  const std::u16string text = LibraryFailureMessage(GetParam().failure);
  for (const std::u16string& part : GetParam().mustSay) {
    EXPECT_NE(text.find(part), std::u16string::npos);
  }
  for (const std::u16string& part : GetParam().mustNotSay) {
    EXPECT_EQ(text.find(part), std::u16string::npos);
  }
  // Every LF must have a CR right before it, so a bare LF, or an LF at position 0, fails the test.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\n') {
      EXPECT_TRUE(i > 0 && text[i - 1] == u'\r') << "line ends are CR LF";
    }
  }
}

// FileMissing expects the folder of the path on its own line and the reason in parentheses.
// FunctionMissing expects the full path on its own line and must not repeat the English reason or
// the loading wording.
INSTANTIATE_TEST_SUITE_P(
    Cases, LibraryFailureMessageTest,
    ::testing::Values(
        MessageCase{"FileMissing",
                    {u"C:\\Tools\\Kelvo\\SimpleIO-UM.dll", "", "Windows-Fehlercode 126"},
                    {u"\u201ESimpleIO-UM.dll\u201C kann nicht geladen werden",
                     u"\r\nC:\\Tools\\Kelvo\r\n", u"(Windows-Fehlercode 126)"},
                    {u"Funktion"}},
        MessageCase{
            "FunctionMissing",
            {u"C:\\Tools\\Kelvo\\SimpleIO-UM.dll", "ConfigureMCP2200", "function not exported"},
            {u"\u201ESimpleIO-UM.dll\u201C enthält die Funktion \u201EConfigureMCP2200\u201C nicht",
             u"\r\nC:\\Tools\\Kelvo\\SimpleIO-UM.dll\r\n"},
            {u"function not exported", u"kann nicht geladen"}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace kelvo
