// The log is the user's to write in too: what the user types stays, and the
// program's next line follows it. On every window driver.
#include "tests/ui/window_fixture.h"

namespace kelvo::ui::testing {
namespace {

class LogTest : public WindowTest {};

TEST_P(LogTest, WordsTypedAtTheEndStayAndTheNextLineFollowsThem) {
  AddBoxes({u"Lager"});
  Open();
  driver->ClickAfterText("Memo1");
  driver->Type(u" gelesen");
  const Lines typed{u"-----------------------------------", u"1 Kelvo-USB Type-C gefunden",
                    u"* auf Port 0: KL-USB mit Alias-Name = Lager",
                    u"selektiertes USB-Device 0: aktueller Status: OFF gelesen"};
  ASSERT_EQ(Log(), typed);

  driver->Click("Button_Ein");
  driver->Click("Button_Aus");
  Lines expected = typed;
  expected.push_back(u"selektiertes USB-Device 0: aktueller Status: ON");
  expected.push_back(u"selektiertes USB-Device 0: aktueller Status: OFF");
  EXPECT_EQ(Log(), expected);
}

INSTANTIATE_WINDOW_TESTS(LogTest);

}  // namespace
}  // namespace kelvo::ui::testing
