// What a message form's own loop serves while it waits for an answer: the
// main window's timer, so that the RESET countdown's captions count down and
// the box is switched back on, and its device-change notices, so that the
// list follows the boxes. The main window itself takes no input meanwhile.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "testing/wine/window_under_wine.h"

namespace kelvo::wine {
namespace {

constexpr const char* kOn = "1 0";
constexpr const char* kOff = "0 0";

struct FormCase {
  const char* name;
  bool serviceMode;  // the menu item is only there after the status-bar double-click
  std::string menuItem;
  std::string title;
  std::string answer;
};

void PrintTo(const FormCase& c, std::ostream* out) { *out << c.name; }

class CountdownUnderMessageForm : public WindowUnderWine,
                                  public ::testing::WithParamInterface<FormCase> {};

// The watch's changes: when (ms after its start) and the new caption.
std::vector<std::pair<long, std::string>> Changes(const std::string& watchOutput) {
  std::vector<std::pair<long, std::string>> changes;
  for (const std::string& change : DriverReport(watchOutput).All("change")) {
    const std::size_t blank = change.find(' ');
    changes.emplace_back(std::stol(change.substr(0, blank)), change.substr(blank + 1));
  }
  return changes;
}

TEST_P(CountdownUnderMessageForm, CountsDownAndSwitchesBackOnWhileTheFormIsOpen) {
  const FormCase& c = GetParam();
  AddBoxes({"Lager"});
  StartWindow();
  if (c.serviceMode) {
    PointAt("StatusBar1", std::pair{150, 9});
    Xdo({"click", "--repeat", "2", "--delay", "80", "1"});
    WaitFor({"visible.GroupBox_Alias=1"});
  }
  Driver({"click", "Button_Ein"});
  ASSERT_EQ(Pins(0), kOn);

  WineProcess watch = StartTool("kelvo-ui-driver.exe", {"watch", "ButtonReset", "7500"});
  for (int i = 0; i < 500 && watch.OutputSoFar().find("RESET") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  Driver({"click", "ButtonReset"});
  Driver({"menu", c.menuItem});
  const DriverReport form = WaitForDialog();
  EXPECT_EQ(form.Get("title"), c.title);
  EXPECT_EQ(Pins(0), kOff);
  EXPECT_EQ(State().Get("enabled"), "0") << "the main window takes no input meanwhile";

  const std::vector<std::pair<long, std::string>> changes = Changes(watch.Wait().output);
  std::vector<std::string> captions;
  for (const auto& [at, caption] : changes) captions.push_back(caption);
  EXPECT_EQ(captions, (std::vector<std::string>{"RESET", "5", "4", "3", "2", "1", "RESET"}));
  for (std::size_t i = 2; i < changes.size(); ++i) {
    EXPECT_NEAR(static_cast<double>(changes[i].first - changes[i - 1].first), 1000.0, 250.0)
        << "tick " << i;
  }
  EXPECT_EQ(Pins(0), kOn) << "switched back on after five seconds";
  EXPECT_EQ(Driver({"dialog"}).Get("dialog"), "open") << "the form still waits";
  EXPECT_EQ(State().Get("enabled"), "0");

  std::vector<std::uint64_t> pinThreeLow;
  for (const JournalEntry& entry : JournalCalls("ClearPin")) {
    if (entry.call.rfind("ClearPin(3)", 0) == 0) pinThreeLow.push_back(entry.ms);
  }
  const std::vector<JournalEntry> on = JournalCalls("SetPin");
  ASSERT_EQ(pinThreeLow.size(), 1u);
  ASSERT_EQ(on.size(), 2u);
  EXPECT_NEAR(static_cast<double>(on[1].ms - pinThreeLow[0]), 5010.0, 300.0);

  Driver({"answer", c.answer});
  WaitForNoDialog();
  WaitFor({"enabled=1", "text.ButtonReset=RESET"});
  EXPECT_EQ(Pins(0), kOn);
  EXPECT_EQ(JournalCalls("ConfigureMCP2200").size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, CountdownUnderMessageForm,
    ::testing::Values(FormCase{"Help", false, "Help1", "Informationen", "OK"},
                      FormCase{"ConfigQuestion", true, "Config1", "Best\xC3\xA4tigen", "&Nein"}),
    [](const auto& c) { return std::string(c.param.name); });

using DeviceChangeUnderMessageForm = WindowUnderWine;

// The question takes the row when it asks: Yes configures the box the user
// chose, though the rescan has made row 0 the current one meanwhile.
TEST_F(DeviceChangeUnderMessageForm, RescansDuringTheConfigQuestionAndYesConfiguresTheChosenBox) {
  AddBoxes({"Lager", "B\xC3\xBCro-KL3"});
  StartWindow();
  PointAt("StatusBar1", std::pair{150, 9});
  Xdo({"click", "--repeat", "2", "--delay", "80", "1"});
  WaitFor({"visible.GroupBox_Alias=1"});
  ClickListRow(1);
  WaitFor({"current=1"});

  Driver({"menu", "Config1"});
  WaitForDialog();
  Sim({"add", "Neu"});
  const DriverReport during = WaitFor({"rows=3", "current=0"}, 8000);
  EXPECT_EQ(during.Get("enabled"), "0");
  EXPECT_EQ(during.MemoLines().at(1), "3 Kelvo-USB Type-C gefunden");
  EXPECT_EQ(Driver({"dialog"}).Get("dialog"), "open") << "the question still waits";
  EXPECT_TRUE(JournalCalls("ConfigureMCP2200").empty());
  const std::size_t scansBefore = JournalCalls("InitMCP2200").size();

  Driver({"answer", "&Ja"});
  WaitForNoDialog();
  const DriverReport after = WaitFor({"enabled=1"});
  const std::vector<JournalEntry> journal = Journal();
  std::optional<std::string> selectedLast;
  std::size_t configured = 0;
  for (const JournalEntry& entry : journal) {
    if (entry.call.rfind("SelectDevice(", 0) == 0) selectedLast = entry.call;
    if (entry.call.rfind("ConfigureMCP2200(", 0) == 0) {
      ++configured;
      EXPECT_EQ(selectedLast.value_or(""), "SelectDevice(1) = 0") << "the box that was chosen";
    }
  }
  EXPECT_EQ(configured, 1u);
  EXPECT_EQ(JournalCalls("InitMCP2200").size(), scansBefore + 1) << "rescanned after the answer";
  EXPECT_EQ(after.Rows().size(), 3u);
}

}  // namespace
}  // namespace kelvo::wine
