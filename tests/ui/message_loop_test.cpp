// What the configuration question's own loop serves while it waits: the
// RESET countdown goes on and switches the box back on, as under the help
// box. Its exact waits need the virtual clock: headless only.
#include "tests/ui/window_fixture.h"

namespace kelvo::ui::testing {
namespace {

class CountdownUnderTheQuestionOnVirtualTimeTest : public HeadlessWindowTest {
 protected:
  void SetUp() override {
    AddBoxes({u"Lager"});
    SetOn(0, true);
    Open();
    screen.DoubleClick("StatusBar1");
  }
};

TEST_F(CountdownUnderTheQuestionOnVirtualTimeTest, TheCountFinishesWhileTheQuestionIsOpen) {
  const std::uint64_t start = clock.NowMs();
  screen.Click("ButtonReset");
  std::vector<std::u16string> captions;
  screen.WhileNextDialogIsOpen([&](toolkit::headless::HeadlessBackend& s) {
    for (std::uint64_t at : {1010, 2010, 3010, 4010}) {
      s.Advance(start + at - clock.NowMs());
      captions.push_back(Text("ButtonReset"));
    }
    EXPECT_FALSE(IsOn(0));
    s.Advance(start + 5010 - clock.NowMs());
    EXPECT_TRUE(IsOn(0)) << "switched on with the question still open";
    EXPECT_EQ(Text("ButtonReset"), u"RESET");
    EXPECT_THROW(s.Click("Button_Aus"), std::logic_error) << "the window takes no input";
  });
  screen.AnswerNextDialog(toolkit::ModalResult::kNo);
  screen.ClickMenu("Config1");
  ASSERT_EQ(screen.Dialogs().size(), 1u);
  EXPECT_EQ(screen.Dialogs()[0].form.title, u"Bestätigen");
  EXPECT_EQ(captions, (std::vector<std::u16string>{u"4", u"3", u"2", u"1"}));
  EXPECT_TRUE(CallsOf("ConfigureMCP2200").empty());
  EXPECT_TRUE(IsOn(0));
  EXPECT_FALSE(form->TimerReset.Enabled());
}

}  // namespace
}  // namespace kelvo::ui::testing
