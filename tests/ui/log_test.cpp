// The log is the user's to write in too: what the user types stays, and the
// program's next line follows it.
#include "tests/ui/window_fixture.h"

namespace kelvo::ui::testing {
namespace {

using LogTest = WindowTest;

TEST_F(LogTest, WordsTypedAtTheEndStayAndTheNextLineFollowsThem) {
  AddBoxes({u"Lager"});
  Open();
  screen.ClickInto("Memo1");
  screen.PressKey(toolkit::headless::EditKey::kEnd);
  screen.Type(u" gelesen");
  const Lines typed{u"-----------------------------------", u"1 Kelvo-USB Type-C gefunden",
                    u"* auf Port 0: KL-USB mit Alias-Name = Lager",
                    u"selektiertes USB-Device 0: aktueller Status: OFF gelesen"};
  ASSERT_EQ(Log(), typed);

  screen.Click("Button_Ein");
  screen.Click("Button_Aus");
  Lines expected = typed;
  expected.push_back(u"selektiertes USB-Device 0: aktueller Status: ON");
  expected.push_back(u"selektiertes USB-Device 0: aktueller Status: OFF");
  EXPECT_EQ(Log(), expected);
}

}  // namespace
}  // namespace kelvo::ui::testing
