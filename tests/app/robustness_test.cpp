// Arbitrary input never breaks the command line: random lines and argument
// bytes are cut, decoded and run against boxes without a crash, and the
// outcome is always one of the documented exit codes.
#include <gtest/gtest.h>

#include <random>

#include "app/command_line_splitter.h"
#include "cli/command_line.h"
#include "testing/virtual_clock.h"
#include "testing/fake_boxes.h"
#include "text/utf.h"

namespace kelvo {
namespace {

using testing::FakeBox;
using testing::FakeBoxes;

std::u16string RandomLine(std::mt19937& random) {
  // biased towards the characters the rules treat specially
  static const char16_t kSpecial[] = {u'"', u' ', u'\t', u'\0', u'a', u'A', u'L', 0x00FC, 0xD800, 0xDC00};
  std::uniform_int_distribution<int> length(0, 40);
  std::uniform_int_distribution<int> pick(0, 19);
  std::uniform_int_distribution<int> any(0, 0xFFFF);
  std::u16string line;
  for (int i = length(random); i > 0; --i) {
    const int p = pick(random);
    line += p < 10 ? kSpecial[p] : static_cast<char16_t>(any(random));
  }
  return line;
}

TEST(Robustness, RandomCommandLinesAreCutIntoNonEmptyPiecesWithoutQuotesOrSeparators) {
  std::mt19937 random(20261215);
  for (int round = 0; round < 20000; ++round) {
    const std::u16string line = u"p " + RandomLine(random);
    for (const std::u16string& piece : SplitCommandLine(line)) {
      ASSERT_FALSE(piece.empty());
      ASSERT_EQ(piece.find(u'"'), std::u16string::npos);
      ASSERT_EQ(piece.find(u'\0'), std::u16string::npos);
    }
  }
}

TEST(Robustness, RandomArgumentsEndWithADocumentedCode) {
  std::mt19937 random(7);
  FakeBoxes boxes;
  boxes.boxes = {FakeBox::WithAlias(u"Büro-KL3"), FakeBox::WithInvalidRecord()};
  VirtualClock clock;
  for (int round = 0; round < 5000; ++round) {
    std::string bytes(static_cast<std::size_t>(random() % 12), '\0');
    for (char& b : bytes) b = static_cast<char>(random() % 256);
    const std::u16string alias = Utf8ToUtf16(bytes);
    const std::u16string word = round % 2 ? RandomLine(random) : std::u16string(u"on");
    const int code = RunCommandLine(boxes, clock, alias, word);
    ASSERT_TRUE(code == 10 || code == 11 || code == 12 || code == 20) << code;
  }
}

}  // namespace
}  // namespace kelvo
