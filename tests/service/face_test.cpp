// Faces run as one: started in order, stopped once in reverse, and a start
// that fails stops what started before it.
#include "service/face.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvo::service {
namespace {

// A face that writes what happens to it into a shared journal.
class JournalFace final : public Face {
 public:
  JournalFace(std::string name, std::vector<std::string>& journal, bool fails)
      : name_(std::move(name)), journal_(journal), fails_(fails) {}
  StartResult Start() override {
    journal_.push_back("start " + name_);
    if (fails_) return StartFailure{"cannot start " + name_, "it was told to fail"};
    return Started{};
  }
  void Stop() override { journal_.push_back("stop " + name_); }

 private:
  std::string name_;
  std::vector<std::string>& journal_;
  bool fails_;
};

TEST(FaceRun, StartsInOrderStopsOnceInReverseAndUnwindsAFailedStart) {
  const struct {
    int failing;  // the face that fails to start, -1 for none
    std::vector<std::string> started;
    std::vector<std::string> stopped;  // once the run is stopped (twice) and gone
  } cases[] = {
      {-1, {"start a", "start b", "start c"}, {"stop c", "stop b", "stop a"}},
      {0, {"start a"}, {}},
      {1, {"start a", "start b", "stop a"}, {}},
      {2, {"start a", "start b", "start c", "stop b", "stop a"}, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> journal;
    JournalFace a("a", journal, c.failing == 0);
    JournalFace b("b", journal, c.failing == 1);
    JournalFace d("c", journal, c.failing == 2);
    {
      FaceRun run;
      const StartResult result = run.Start({&a, &b, &d});
      EXPECT_EQ(journal, c.started) << c.failing;
      if (c.failing < 0) {
        EXPECT_TRUE(std::holds_alternative<Started>(result));
      } else {
        ASSERT_TRUE(std::holds_alternative<StartFailure>(result)) << c.failing;
        EXPECT_EQ(std::get<StartFailure>(result).what, "cannot start " + std::string(1, static_cast<char>('a' + c.failing)));
        EXPECT_EQ(std::get<StartFailure>(result).reason, "it was told to fail");
      }
      journal.clear();
      run.Stop();
      run.Stop();
    }
    EXPECT_EQ(journal, c.stopped) << c.failing;
  }
}

TEST(FaceRun, AFaceStartedIsStoppedWhenTheRunGoes) {
  std::vector<std::string> journal;
  JournalFace a("a", journal, false);
  {
    FaceRun run;
    ASSERT_TRUE(std::holds_alternative<Started>(run.Start({&a})));
  }
  EXPECT_EQ(journal, (std::vector<std::string>{"start a", "stop a"}));
}

}  // namespace
}  // namespace kelvo::service
