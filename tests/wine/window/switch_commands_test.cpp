// EIN, AUS, alle EIN, alle AUS and RESET clicked in the window, seen on the
// simulated boxes' pins and journal and in the window; the hover highlight
// of the group for all boxes under the real pointer.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/wine/window_under_wine.h"

namespace kelvo::wine {
namespace {

// The pin readings Pins() reports for a box that is switched on and for one that is switched off.
constexpr const char* kOn = "1 0";
constexpr const char* kOff = "0 0";

// One click on a switch button, with the pins of both boxes, the label, the focus, the current row
// and the log's last lines expected afterwards.
struct SwitchCase {
  const char* name;
  std::optional<std::string> before;  // a click that sets the boxes up
  std::string button;
  std::string pins0;
  std::string pins1;
  std::string label;
  std::string focus;
  std::string current;
  std::vector<std::string> lastLogLines;
};

// Lets gtest print a failing case by its name instead of its bytes.
void PrintTo(const SwitchCase& c, std::ostream* out) { *out << c.name; }

class SwitchCommand : public WindowUnderWine, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SwitchCommand, SwitchesTheBoxesAndShowsTheirNewState) {
  const SwitchCase& c = GetParam();
  AddBoxes({"Lager", "Büro-KL3"});
  StartWindow();
  // The optional set-up click, e.g. EIN before AUS, so that AUS has a box to switch off.
  if (c.before) Driver({"click", *c.before});

  Driver({"click", c.button});
  const DriverReport window = State();
  EXPECT_EQ(Pins(0), c.pins0);
  EXPECT_EQ(Pins(1), c.pins1);
  EXPECT_EQ(window.Get("text.Label_Status"), c.label);
  EXPECT_EQ(window.Get("focus"), c.focus);
  EXPECT_EQ(window.Get("current"), c.current);
  const std::vector<std::string> log = window.MemoLines();
  // Stops the test before the iterator arithmetic below could point before the log's beginning.
  ASSERT_GE(log.size(), c.lastLogLines.size());
  // Only the log's tail is compared: with two expected lines, firstShown points two lines before
  // the end.
  const auto firstShown = log.end() - static_cast<long>(c.lastLogLines.size());
  EXPECT_EQ(std::vector<std::string>(firstShown, log.end()), c.lastLogLines);
}

// After each click the focus moves to the opposite button, and after either "alle" button the
// current row is 1, the last of the two boxes.
INSTANTIATE_TEST_SUITE_P(
    Buttons, SwitchCommand,
    ::testing::Values(
        SwitchCase{"Ein", std::nullopt, "Button_Ein", kOn, kOff, "ON", "Button_Aus", "0",
                   {"selektiertes USB-Device 0: aktueller Status: ON"}},
        SwitchCase{"Aus", "Button_Ein", "Button_Aus", kOff, kOff, "OFF", "Button_Ein", "0",
                   {"selektiertes USB-Device 0: aktueller Status: ON",
                    "selektiertes USB-Device 0: aktueller Status: OFF"}},
        SwitchCase{"AlleEin", std::nullopt, "Button_Ein_alle", kOn, kOn, "ON", "Button_Aus_alle",
                   "1",
                   {"selektiertes USB-Device 0: aktueller Status: ON",
                    "selektiertes USB-Device 1: aktueller Status: ON"}},
        SwitchCase{"AlleAus", "Button_Ein_alle", "Button_Aus_alle", kOff, kOff, "OFF",
                   "Button_Ein_alle", "1",
                   {"selektiertes USB-Device 0: aktueller Status: OFF",
                    "selektiertes USB-Device 1: aktueller Status: OFF"}}),
    [](const auto& c) { return std::string(c.param.name); });

using KeysOnButtons = WindowUnderWine;

// Real keys: Enter on the push button that has the focus clicks it, as
// Space does.
TEST_F(KeysOnButtons, EnterAndSpaceOnTheFocusedButtonClickIt) {
  AddBoxes({"Lager"});
  StartWindow();
  Driver({"click", "Button_Ein"});
  // The test waits for this state before pressing real keys, so the first key goes to Button_Aus.
  WaitFor({"focus=Button_Aus", "text.Label_Status=ON"});
  ASSERT_EQ(Pins(0), kOn);

  // The key goes through xdotool to whichever control has the focus, here Button_Aus, which
  // switches the box off and moves the focus back to Button_Ein.
  Xdo({"key", "Return"});
  WaitFor({"focus=Button_Ein", "text.Label_Status=OFF"});
  EXPECT_EQ(Pins(0), kOff);

  Xdo({"key", "space"});
  WaitFor({"focus=Button_Aus", "text.Label_Status=ON"});
  EXPECT_EQ(Pins(0), kOn);
}

using SwitchTiming = WindowUnderWine;

// When each of `calls` was made.
std::vector<std::uint64_t> TimesOf(const std::vector<JournalEntry>& calls) {
  std::vector<std::uint64_t> times;
  for (const JournalEntry& entry : calls) times.push_back(entry.ms);
  return times;
}

TEST_F(SwitchTiming, AlleEinWaitsAfterEveryRowAndAlleAusDoesNot) {
  AddBoxes({"A", "B", "C"});
  StartWindow();

  // elapsed_us is the time the driver measured for the click, in microseconds.
  const long long onMicroseconds =
      std::stoll(Driver({"click", "Button_Ein_alle"}).Get("elapsed_us"));
  const std::vector<std::uint64_t> on = TimesOf(JournalCalls("SetPin"));
  ASSERT_EQ(on.size(), 3u);
  // The 190 ms bounds leave 10 ms of slack below the 200 ms wait after each row.
  EXPECT_GE(on[1] - on[0], 190u);
  EXPECT_GE(on[2] - on[1], 190u);
  // 590,000 µs is three waits of 200 ms less 10 ms of slack.
  EXPECT_GE(onMicroseconds, 590'000) << "three rows, a blocking 200 ms after each";

  const long long offMicroseconds =
      std::stoll(Driver({"click", "Button_Aus_alle"}).Get("elapsed_us"));
  // Switching all three off has no wait per row, so the click takes less than one such wait.
  EXPECT_LT(offMicroseconds, 190'000);
  EXPECT_EQ(Pins(2), kOff);
}

// Turns each "change" entry of the watch tool's output, "<ms> <caption>", into a pair; only the
// first blank splits, so a caption may contain blanks.
std::vector<std::pair<long, std::string>> Changes(const std::string& watchOutput) {
  std::vector<std::pair<long, std::string>> changes;
  const DriverReport report(watchOutput);
  for (const std::string& change : report.All("change")) {
    const std::size_t blank = change.find(' ');
    changes.emplace_back(std::stol(change.substr(0, blank)), change.substr(blank + 1));
  }
  return changes;
}

TEST_F(SwitchTiming, ResetCountsDownOnItsButtonAndSwitchesBackOnAfterFiveSeconds) {
  AddBoxes({"Lager"});
  StartWindow();
  Driver({"click", "Button_Ein"});

  // The watch lasts 6500 ms, which covers the five-second countdown and the caption's return.
  WineProcess watch = StartTool("kelvo-ui-driver.exe", {"watch", "ButtonReset", "6500"});
  // The watch prints the caption it starts with as soon as it runs.
  for (int i = 0; i < 500 && watch.OutputSoFar().find("RESET") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  Driver({"click", "ButtonReset"});
  EXPECT_EQ(Pins(0), kOff) << "RESET switches off at once";
  const std::vector<std::pair<long, std::string>> changes = Changes(watch.Wait().output);

  std::vector<std::string> captions;
  for (const auto& [at, caption] : changes) captions.push_back(caption);
  // The first "RESET" is the caption the watch starts with, then the countdown 5 to 1, then
  // "RESET" once the box is back on.
  EXPECT_EQ(captions, (std::vector<std::string>{"RESET", "5", "4", "3", "2", "1", "RESET"}));
  // Starts at 2 because the step from the starting caption to "5" depends on when the click was
  // made; every later step must be one second ± 250 ms.
  for (std::size_t i = 2; i < changes.size(); ++i) {
    EXPECT_NEAR(static_cast<double>(changes[i].first - changes[i - 1].first), 1000.0, 250.0)
        << "tick " << i;
  }

  // Pin 3 went high for EIN, low for RESET, and high again at the end.
  const std::vector<JournalEntry> off = JournalCalls("ClearPin");
  const std::vector<JournalEntry> on = JournalCalls("SetPin");
  std::vector<std::uint64_t> pinThreeLow;
  for (const JournalEntry& entry : off) {
    // rfind at position 0 is a prefix test, so only ClearPin(3) entries are counted.
    if (entry.call.rfind("ClearPin(3)", 0) == 0) pinThreeLow.push_back(entry.ms);
  }
  ASSERT_EQ(pinThreeLow.size(), 1u);
  // One SetPin for the EIN click and one for the switch back after the countdown.
  ASSERT_EQ(on.size(), 2u);
  // The switch back is expected 5010 ms ± 300 ms after RESET cleared pin 3.
  EXPECT_NEAR(static_cast<double>(on[1].ms - pinThreeLow[0]), 5010.0, 300.0);
  EXPECT_EQ(Pins(0), kOn);
  EXPECT_EQ(State().Get("text.ButtonReset"), "RESET");
}

using HoverHighlight = WindowUnderWine;

TEST_F(HoverHighlight, HighlightsAllRowsWhileThePointerIsOverTheGroupForAllBoxes) {
  AddBoxes({"A", "B", "C"});
  StartWindow();
  // Row 2 is selected first, so the test can see that it is restored once the pointer leaves the
  // group.
  ClickListRow(2);
  WaitFor({"current=2", "selected=2"});

  PointAt("GroupBox6", std::pair{6, 88});
  WaitFor({"multiple=1", "selected=0,1,2"});
  PointAt("Button_Ein_alle");
  WaitFor({"hint=schaltet alle Kelvo-USB in der Alias-Namensliste ein", "multiple=1",
           "selected=0,1,2"});
  PointAt("Button_Aus_alle");
  WaitFor({"hint=schaltet alle Kelvo-USB in der Alias-Namensliste aus", "multiple=1",
           "selected=0,1,2"});

  PointAt("Memo1");
  // Moving the pointer to the log leaves the group, which ends the highlight of all rows.
  const DriverReport after = WaitFor({"multiple=0"});
  EXPECT_EQ(after.Get("selected"), "2") << "the row selected before the pointer came";
  EXPECT_EQ(after.Get("current"), "2");
}

TEST_F(HoverHighlight, ClickingAlleEinWithTheMouseKeepsTheRememberedRow) {
  AddBoxes({"A", "B", "C"});
  StartWindow();  // row 0 current
  PointAt("Button_Ein_alle");
  WaitFor({"multiple=1", "selected=0,1,2"});
  // A real left click at the pointer's position on Button_Ein_alle, not a driver click.
  Xdo({"click", "1"});
  // While the loop runs, the current row moves to the last row, 2, with all rows still
  // highlighted.
  const DriverReport during = WaitFor({"focus=Button_Aus_alle", "current=2"});
  EXPECT_EQ(during.Get("selected"), "0,1,2") << "the loop runs with every row highlighted";

  PointAt("Memo1");
  const DriverReport after = WaitFor({"multiple=0"});
  // Once the pointer has left, the remembered row 0 is current again, while the log's last line
  // still reports device 2.
  EXPECT_EQ(after.Get("current"), "0");
  EXPECT_EQ(after.Get("selected"), "0");
  EXPECT_EQ(after.Get("text.Label_Status"), "ON");
  EXPECT_EQ(after.MemoLines().back(), "selektiertes USB-Device 2: aktueller Status: ON");
  EXPECT_EQ(Pins(0), kOn);
  EXPECT_EQ(Pins(2), kOn);
}

}  // namespace
}  // namespace kelvo::wine
