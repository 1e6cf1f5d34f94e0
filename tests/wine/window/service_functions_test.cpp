// SET Alias with typed text, the status bar's double-click with and without
// Shift, and the configuration question: real input, the boxes' EEPROM and
// the library journal.
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/wine/window_under_wine.h"

namespace kelvo::wine {
namespace {

// The 22 record bytes of "Lager-7": its characters, 13 zero bytes, and the
// sum 591 = 2 × 256 + 79 big-endian.
constexpr const char* kLager7Record = "76 97 103 101 114 45 55 0 0 0 0 0 0 0 0 0 0 0 0 0 2 79";

// Strips every trailing CR and LF, so the simulator's output line compares equal to kLager7Record.
// An empty or all-line-end text becomes "".
std::string WithoutLineEnd(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// Reads whitespace-separated integers and stops at the first token that is not a number. For
// example, "1 2 x 3" gives {1, 2}, and an empty text gives {}.
std::vector<int> Bytes(const std::string& text) {
  std::istringstream numbers(text);
  std::vector<int> bytes;
  for (int byte = 0; numbers >> byte;) bytes.push_back(byte);
  return bytes;
}

class ServiceFunctions : public WindowUnderWine {
 protected:
  void DoubleClickStatusBar(bool withShift) {
    PointAt("StatusBar1", std::pair{150, 9});
    // Shift is held down across both clicks, which are 80 ms apart, so the double-click arrives
    // with Shift pressed.
    if (withShift) Xdo({"keydown", "shift"});
    Xdo({"click", "--repeat", "2", "--delay", "80", "1"});
    if (withShift) Xdo({"keyup", "shift"});
  }
  // Whether the menu item Config is there: its command opens the question
  // only while it is shown.
  bool ConfigOpensTheQuestion() {
    Driver({"menu", "Config1"});
    // A nonzero exit of wait-dialog within 1500 ms counts as no question. An open question is
    // answered &Nein, so the probe configures nothing.
    const WineRun dialog = Tool("kelvo-ui-driver.exe", {"wait-dialog", "1500"});
    if (dialog.exitCode != 0) return false;
    Driver({"answer", "&Nein"});
    WaitForNoDialog();
    return true;
  }
};

struct SetAliasCase {
  const char* name;
  std::vector<std::string> confirm;  // xdotool arguments, or empty for a click on SET Alias
};

void PrintTo(const SetAliasCase& c, std::ostream* out) { *out << c.name; }

class SetAlias : public ServiceFunctions, public ::testing::WithParamInterface<SetAliasCase> {};

TEST_P(SetAlias, WritesTheTypedAliasIntoTheSelectedBox) {
  AddBoxes({"Alt"});
  StartWindow();
  Driver({"menu", "AliasNamen1"});
  WaitFor({"visible.GroupBox_Alias=1", "focus=Edit_Alias"});

  // The field's whole text is selected, so typing replaces it.
  PointAt("Edit_Alias");
  Xdo({"type", "--delay", "40", "Lager-7"});
  WaitFor({"text.Edit_Alias=Lager-7"});
  if (GetParam().confirm.empty()) {
    Driver({"click", "Button_SetAlias"});
  } else {
    Xdo(GetParam().confirm);
  }

  const DriverReport window = WaitFor({"row.0=Port 0: Lager-7"});
  // The EEPROM of box 0 must hold the record for the typed alias, byte for byte.
  EXPECT_EQ(WithoutLineEnd(Sim({"eeprom", "0"})), kLager7Record);
  EXPECT_EQ(window.MemoLines().at(2), "* auf Port 0: KL-USB mit Alias-Name = Lager-7");
}

INSTANTIATE_TEST_SUITE_P(Ways, SetAlias,
                         ::testing::Values(SetAliasCase{"ClickOnSetAlias", {}},
                                           SetAliasCase{"EnterInTheField", {"key", "Return"}}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(ServiceFunctions, ShiftDoubleClickInvalidatesTheSelectedBoxsAliasAndRescansTwoSecondsLater) {
  AddBoxes({"Lager", "Büro-KL3"});
  StartWindow();
  ClickListRow(1);
  WaitFor({"current=1"});
  // The snapshot is taken before the gesture, so that only the changed byte differs.
  const std::vector<int> before = Bytes(Sim({"eeprom", "1"}));

  DoubleClickStatusBar(true);
  // The long timeout covers the 2000 ms pause before the rescan.
  const DriverReport window = WaitFor({"row.1=Port 1: ungültiger Alias"}, 8000);
  EXPECT_EQ(window.Get("row.0"), "Port 0: Lager");
  EXPECT_EQ(window.MemoLines().at(3), "* auf Port 1: ungültiger Alias / fremdes USB-Gerät");
  EXPECT_EQ(window.Get("visible.GroupBox_Alias"), "0") << "the Shift gesture toggles nothing";

  std::vector<int> expected = before;
  // By the record layout, index 20 is the high byte of the two-byte sum. The marker replaces it.
  expected[20] = 170;  // the invalidation marker at address 250, nothing else written
  EXPECT_EQ(Bytes(Sim({"eeprom", "1"})), expected);
  const std::vector<JournalEntry> writes = JournalCalls("WriteEEPROM");
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].call, "WriteEEPROM(250, 170) = 0");
  const std::vector<JournalEntry> scans = JournalCalls("InitMCP2200");
  ASSERT_GE(scans.size(), 2u);
  // ASSERT_GE guarantees both the startup scan and a later one. Measuring from the write to the
  // last scan allows 10 ms of slack on the pause.
  EXPECT_GE(scans.back().ms - writes[0].ms, 1990u) << "a blocking pause of 2000 ms";
}

TEST_F(ServiceFunctions, DoubleClickShowsAndHidesConfigAndTheAliasGroup) {
  AddBoxes({"Lager"});
  StartWindow();
  // Before any double-click, Config opens nothing. Each double-click toggles the alias group and
  // Config together, and none of this writes to the EEPROM.
  EXPECT_FALSE(ConfigOpensTheQuestion());

  DoubleClickStatusBar(false);
  WaitFor({"visible.GroupBox_Alias=1", "focus=Edit_Alias"});
  EXPECT_TRUE(ConfigOpensTheQuestion());

  DoubleClickStatusBar(false);
  WaitFor({"visible.GroupBox_Alias=0"});
  EXPECT_FALSE(ConfigOpensTheQuestion());
  EXPECT_EQ(JournalCalls("WriteEEPROM").size(), 0u);
}

// IOMap 11100111b is 128+64+32+4+2+1 = 231, the first argument expected in the ConfigureMCP2200
// call, and BaudRateParam 19200 is the second.
constexpr const char* kConfigurationQuestion =
    "Im USB-Chip (= MCP2200) der KL-USB die\r\n"
    "erforderliche Konfiguration einstellen?\r\n"
    "\r\n"
    "IOMap := 11100111b\r\n"
    "BaudRateParam := 19200\r\n"
    "RxLEDMode := 0\r\n"
    "TxLEDMode := 0\r\n"
    "FLOW := FALSE\r\n"
    "ULOAD := TRUE\r\n"
    "SSPND := FALSE\r\n"
    "INVERT := TRUE\r\n";

struct ConfigCase {
  const char* name;
  // The button is used only when the keys are empty.
  std::string button;             // pressed through the driver, or
  std::vector<std::string> keys;  // typed with xdotool
  bool configures;
};

void PrintTo(const ConfigCase& c, std::ostream* out) { *out << c.name; }

class ConfigQuestion : public ServiceFunctions, public ::testing::WithParamInterface<ConfigCase> {};

TEST_P(ConfigQuestion, ConfiguresTheSelectedBoxOnlyWhenTheAnswerIsYes) {
  const ConfigCase& c = GetParam();
  AddBoxes({"Lager"});
  StartWindow();
  DoubleClickStatusBar(false);
  WaitFor({"visible.GroupBox_Alias=1"});
  // Counted after the double-click, so exactly one rescan must follow the answer, whether it is
  // yes or no.
  const std::size_t scansBefore = JournalCalls("InitMCP2200").size();

  Driver({"menu", "Config1"});
  const DriverReport question = WaitForDialog();
  EXPECT_EQ(question.Get("title"), "Bestätigen");
  EXPECT_EQ(question.Get("text"), kConfigurationQuestion);
  EXPECT_EQ(question.All("button.0"), std::vector<std::string>{"&Ja"});
  EXPECT_EQ(question.All("button.1"), std::vector<std::string>{"&Nein"});
  // Focus on &Ja is why Enter configures, while Esc and the access key n do not.
  EXPECT_EQ(question.Get("focus"), "&Ja");
  EXPECT_EQ(State().Get("enabled"), "0") << "the main window takes no input meanwhile";
  if (c.keys.empty()) {
    Driver({"answer", c.button});
  } else {
    Xdo(c.keys);
  }
  WaitForNoDialog();

  const std::vector<JournalEntry> configured = JournalCalls("ConfigureMCP2200");
  if (c.configures) {
    ASSERT_EQ(configured.size(), 1u);
    EXPECT_EQ(configured[0].call, "ConfigureMCP2200(231, 19200, 0, 0, 0, 1, 0, 1) = 1");
  } else {
    EXPECT_TRUE(configured.empty());
  }
  const DriverReport window = WaitFor({"enabled=1"});
  EXPECT_EQ(window.MemoLines().at(1), "1 Kelvo-USB Type-C gefunden") << "rescanned";
  EXPECT_EQ(JournalCalls("InitMCP2200").size(), scansBefore + 1);
}

INSTANTIATE_TEST_SUITE_P(Answers, ConfigQuestion,
                         ::testing::Values(ConfigCase{"ClickOnJa", "&Ja", {}, true},
                                           ConfigCase{"ClickOnNein", "&Nein", {}, false},
                                           ConfigCase{"Enter", "", {"key", "Return"}, true},
                                           ConfigCase{"Esc", "", {"key", "Escape"}, false},
                                           ConfigCase{"AccessKeyN", "", {"key", "n"}, false}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(ServiceFunctions, ConfigQuestionScreenshot) {
  AddBoxes({"Lager", "Büro-KL3"});
  StartWindow();
  DoubleClickStatusBar(false);
  WaitFor({"visible.GroupBox_Alias=1"});
  Driver({"menu", "Config1"});
  const DriverReport question = WaitForDialog();
  PointAway();
  const ScreenRect window = RectOf("window");
  const ScreenRect dialog = question.Rect("dialog");
  // The picture spans from the origin to the farther right and bottom edges of the main window and
  // the question, so both are captured.
  const int right = std::max(window.left + window.width, dialog.left + dialog.width);
  const int bottom = std::max(window.top + window.height, dialog.top + dialog.height);
  Screenshot("configuration-question", ScreenRect{0, 0, right, bottom});
  Driver({"answer", "&Nein"});
  WaitForNoDialog();
}

}  // namespace
}  // namespace kelvo::wine
