// The words every face writes a box with: its JSON, a failure's sentence
// with its particulars, and its name in the journal.
#include "service/box_words.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "testing/fake_box_control.h"

namespace kelvo::service {
namespace {

using kelvo::testing::Box;

// The last case shows that a time before the epoch counts back into the previous second, ending in
// .999.
TEST(BoxWords, WritesTheTimeInUtcWithMilliseconds) {
  EXPECT_EQ(UtcTimestamp(0), "1970-01-01T00:00:00.000Z");
  EXPECT_EQ(UtcTimestamp(1'797'516'000'123), "2026-12-17T14:00:00.123Z");
  EXPECT_EQ(UtcTimestamp(-1), "1969-12-31T23:59:59.999Z");
}

TEST(BoxWords, ABoxAsJsonAndAListAsAnArray) {
  // A box with no id and no change time writes both as JSON null rather than as empty text.
  BoxStatus box = Box("", u"Büro", PowerState::kOn, 2);
  const nlohmann::json json = box;
  EXPECT_EQ(json, nlohmann::json::parse(R"({"index":2,"id":null,"alias":"Büro","valid":true,"state":"on",
                                            "connected":true,"resetting":false,"last_changed":null})"));
  BoxStatus seen = Box("SIM-000001", u"", PowerState::kUnknown, 0);
  seen.valid = false;
  seen.connected = false;
  seen.resetting = true;
  // Once set, the change time is written as the UTC text that UtcTimestamp gives.
  seen.lastChangedMs = 1'797'516'000'123;
  const nlohmann::json list = std::vector<BoxStatus>{box, seen};
  ASSERT_TRUE(list.is_array());
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0], json);
  EXPECT_EQ(list[1], nlohmann::json::parse(R"({"index":0,"id":"SIM-000001","alias":"","valid":false,
      "state":"unknown","connected":false,"resetting":true,"last_changed":"2026-12-17T14:00:00.123Z"})"));
  // An empty list is an empty array, not null.
  EXPECT_EQ(nlohmann::json(std::vector<BoxStatus>{}), nlohmann::json::array());
}

TEST(BoxWords, EveryFailureIsOneSentenceWithItsParticulars) {
  // Two boxes under one alias, one with an id and one without; the ambiguity sentence names the
  // first by its id and the second by its index.
  const std::vector<BoxStatus> twins = {Box("SIM-000004", u"Twin", PowerState::kOn, 3),
                                        Box("", u"Twin", PowerState::kOff, 4)};
  const struct {
    Failure failure;
    std::vector<BoxStatus> boxes;
    std::string detail;
    std::vector<std::string> says;
  } cases[] = {
      {Failure::kNone, {}, "", {"box \"Büro\"", "no failure"}},
      {Failure::kNotFound, {}, "", {"no connected box \"Büro\""}},
      {Failure::kAmbiguous, twins, "", {"box \"Büro\"", "several boxes", "SIM-000004, index 4", "its own alias"}},
      {Failure::kResetting, {twins[0]}, "", {"box \"Büro\"", "reset (SIM-000004)", "after 5 s"}},
      {Failure::kGone, {}, "", {"box \"Büro\"", "no longer connected"}},
      {Failure::kUnreadable, {twins[0]}, "result -3", {"box \"Büro\"", "could not be read back", "(result -3)"}},
      {Failure::kAliasRejected, {}, "U+20AC", {"box \"Büro\"", "(U+20AC)", "20 characters", "U+00FF"}},
      {Failure::kWriteFailed, {}, "result -2", {"box \"Büro\"", "(result -2)", "partly written"}},
      {Failure::kStopping, {}, "", {"shutting down"}},
  };
  // Each sentence must contain every listed part, end with a full stop and hold no ". " inside, so
  // it reads as one sentence.
  for (const auto& c : cases) {
    const std::string sentence = FailureSentence(Outcome{c.failure, c.boxes, c.detail}, "box \"Büro\"");
    for (const std::string& part : c.says) {
      EXPECT_NE(sentence.find(part), std::string::npos) << sentence << " lacks " << part;
    }
    EXPECT_EQ(sentence.back(), '.') << sentence;
    EXPECT_EQ(sentence.find(". "), std::string::npos) << "one sentence: " << sentence;
  }
  // With no detail the sentence leaves out the parentheses instead of writing ().
  EXPECT_EQ(FailureSentence(Outcome{Failure::kUnreadable, {}, ""}, "every box").find("()"), std::string::npos)
      << "no empty particulars";
}

TEST(BoxWords, TheJournalNamesABoxByIndexIdAndAlias) {
  // As the Box helper builds it, this box is journaled as having no valid alias; emptyAlias sets
  // valid explicitly, so its empty alias is quoted instead.
  BoxStatus invalid = Box("", u"", PowerState::kUnknown, 1);
  BoxStatus emptyAlias = Box("SIM-2", u"", PowerState::kOff, 2);
  emptyAlias.valid = true;
  BoxStatus resetting = Box("SIM-3", u"Büro-KL3", PowerState::kOff, 3);
  resetting.resetting = true;
  const struct {
    BoxStatus box;
    std::string name;
  } cases[] = {
      {Box("SIM-000003", u"Büro-KL3", PowerState::kOn, 2), "box 2 id SIM-000003 alias \"Büro-KL3\""},
      {Box("", u"Lager", PowerState::kOn, 0), "box 0 alias \"Lager\""},
      {invalid, "box 1 (no valid alias)"},
      {emptyAlias, "box 2 id SIM-2 alias \"\""},
  };
  for (const auto& c : cases) EXPECT_EQ(JournalName(c.box), c.name);
  // States are joined with commas, each box name followed by its state and, while resetting, by
  // that word.
  EXPECT_EQ(JournalStates({cases[0].box, invalid, resetting}),
            "box 2 id SIM-000003 alias \"Büro-KL3\" on, box 1 (no valid alias) unknown, "
            "box 3 id SIM-3 alias \"Büro-KL3\" off resetting");
  // An empty list is written as the words no boxes.
  EXPECT_EQ(JournalStates({}), "no boxes");
}

}  // namespace
}  // namespace kelvo::service
