#include "device/alias_record.h"
#include "tests/ui/window_fixture.h"
#include "ui/window_texts.h"

namespace kelvo::ui::testing {
namespace {

class ServiceTest : public HeadlessWindowTest {
 protected:
  void OpenWith(std::initializer_list<std::u16string_view> aliases) {
    AddBoxes(aliases);
    Open();
    io.ClearCalls();
  }
  std::vector<std::uint32_t> SleepsSince(std::size_t count) const {
    return {clock.Sleeps().begin() + static_cast<std::ptrdiff_t>(count), clock.Sleeps().end()};
  }
  bool AliasGroupShown() const { return screen.Native("GroupBox_Alias").visible; }
  bool ConfigShown() const { return screen.Menu("Config1").visible; }
  std::array<std::uint8_t, 22> Record(std::size_t plugged) {
    std::array<std::uint8_t, 22> bytes{};
    std::copy_n(Chip(plugged).eeprom.begin() + 230, 22, bytes.begin());
    return bytes;
  }
  void ShowAliasGroup() {
    screen.ClickMenu("AliasNamen1");
    ASSERT_TRUE(AliasGroupShown());
  }
  void EnterAlias(std::u16string_view alias) {
    ShowAliasGroup();
    screen.Type(alias);  // the field has the focus and its text is selected
  }
};

TEST_F(ServiceTest, AliasNamenTogglesTheGroupAndFocusesTheField) {
  OpenWith({u"A"});
  screen.ClickMenu("AliasNamen1");
  EXPECT_TRUE(AliasGroupShown());
  EXPECT_EQ(screen.Focused(), "Edit_Alias");
  screen.ClickMenu("AliasNamen1");
  EXPECT_FALSE(AliasGroupShown());
}

TEST_F(ServiceTest, AliasNamenWithAnEmptyListKeepsTheGroupHidden) {
  OpenWith({});
  const std::string focusBefore = screen.Focused();
  screen.ClickMenu("AliasNamen1");
  EXPECT_FALSE(AliasGroupShown());
  EXPECT_EQ(screen.Focused(), focusBefore);
}

TEST_F(ServiceTest, SetAliasWritesTheFieldIntoTheBoxAndRescans) {
  OpenWith({u"A", u"B"});
  screen.PickRow("ListBox1", 1);
  EnterAlias(u"Büro-KL3");
  const std::uint64_t clicked = clock.NowMs();
  screen.Click("Button_SetAlias");
  EXPECT_TRUE(LoggedSince(clicked, u"neue Seriennummer geschrieben"));
  EXPECT_EQ(Rows(), (Lines{u"Port 0: A", u"Port 1: Büro-KL3"}));
  EXPECT_EQ(CurrentRow(), 0);
  EXPECT_EQ(Text("Edit_Alias"), u"A");
  EXPECT_EQ(Scans(), 1u);
}

TEST_F(ServiceTest, EnterWritesExactlyWhatSetAliasWrites) {
  OpenWith({u"A", u"B"});
  EnterAlias(u" all ");
  screen.Click("Button_SetAlias");
  screen.PickRow("ListBox1", 1);
  screen.ClickInto("Edit_Alias");
  screen.Type(u"\b all \r");
  EXPECT_EQ(Record(1), Record(0));
  EXPECT_EQ(Rows(), (Lines{u"Port 0: xALLx", u"Port 1: xALLx"}));
  EXPECT_EQ(Scans(), 2u);
}

TEST_F(ServiceTest, AnEmptyFieldIsStoredAsNoAlias) {
  OpenWith({u"A"});
  EnterAlias(u"\b\r");
  EXPECT_EQ(Rows(), Lines{u"Port 0: no_alias"});
}

TEST_F(ServiceTest, AFailingWriteLogsItsCodeAndStillRescans) {
  OpenWith({u"A"});
  Chip(0).faults.insert({sim::Fault::Kind::kWrite, 235});
  const std::uint64_t clicked = clock.NowMs();
  EnterAlias(u"Neuer-Name\r");
  EXPECT_TRUE(LoggedSince(clicked, u"Fehler beim Schreiben der Seriennummer, iResult = -3"));
  EXPECT_EQ(Scans(), 1u);
  EXPECT_EQ(Rows(), Lines{u"Port 0: ungültiger Alias"});
}

struct UnstorableCase {
  const char* name;
  std::u16string_view typed;
  std::u16string_view named;  // the character the box names, with its code point
};

void PrintTo(const UnstorableCase& c, std::ostream* out) { *out << c.name; }

class UnstorableAliasTest : public ServiceTest,
                            public ::testing::WithParamInterface<UnstorableCase> {};

TEST_P(UnstorableAliasTest, WritesNothingShowsAnInformationBoxAndRescans) {
  OpenWith({u"A"});
  const auto before = Record(0);
  EnterAlias(GetParam().typed);
  screen.Click("Button_SetAlias");
  EXPECT_EQ(Record(0), before);
  EXPECT_TRUE(CallsOf("WriteEEPROM").empty());
  ASSERT_EQ(screen.Dialogs().size(), 1u);
  const toolkit::MessageForm& box = screen.Dialogs()[0].form;
  EXPECT_EQ(box.type, toolkit::DialogType::kInformation);
  EXPECT_EQ(box.title, u"Informationen");
  EXPECT_NE(box.text.find(GetParam().named), std::u16string::npos);
  EXPECT_NE(box.text.find(u"nicht geschrieben"), std::u16string::npos);
  EXPECT_NE(box.text.find(u"U+0000 bis U+00FF"), std::u16string::npos);
  EXPECT_EQ(Scans(), 1u);
  EXPECT_EQ(Rows(), Lines{u"Port 0: A"});
}

INSTANTIATE_TEST_SUITE_P(
    Aliases, UnstorableAliasTest,
    ::testing::Values(UnstorableCase{"EuroSign", u"€-Box", u"\u201E€\u201C (U+20AC)"},
                      UnstorableCase{"AfterLatin1", u"Büro-Ł", u"\u201EŁ\u201C (U+0141)"},
                      UnstorableCase{"FirstOfTwo", u"a\u0100b\u0101", u"(U+0100)"},
                      UnstorableCase{"BeyondTheBasicPlane", u"Box\U0001F50C",
                                     u"\u201E\U0001F50C\u201C (U+1F50C)"},
                      UnstorableCase{"LoneSurrogate", u"x\xD800", u"(U+D800)"}));

TEST_F(ServiceTest, EveryCharacterUpToU00FFIsWrittenAsItIs) {
  OpenWith({u"A"});
  EnterAlias(u"ÿß-Öl\u00A0");
  screen.Click("Button_SetAlias");
  EXPECT_TRUE(screen.Dialogs().empty());
  EXPECT_EQ(Rows(), Lines{u"Port 0: ÿß-Öl\u00A0"});
}

TEST_F(ServiceTest, SetAliasWithAFailingSelectionWritesNothingButRescans) {
  OpenWith({u"A"});
  ShowAliasGroup();
  FailSelection(0);
  screen.Click("Button_SetAlias");
  EXPECT_TRUE(CallsOf("WriteEEPROM").empty());
  EXPECT_EQ(Scans(), 1u);
  EXPECT_FALSE(LoggedSince(0, u"neue Seriennummer geschrieben"));
}

TEST_F(ServiceTest, ShiftDoubleClickInvalidatesPausesTwoSecondsAndRescans) {
  OpenWith({u"Büro-KL3"});
  const std::uint64_t clicked = clock.NowMs();
  const std::size_t sleeps = clock.Sleeps().size();
  screen.DoubleClick("StatusBar1", {.shift = true});
  EXPECT_EQ(CallsOf("WriteEEPROM"), Calls{"WriteEEPROM(250, 170) = 0"});
  EXPECT_EQ(SleepsSince(sleeps), std::vector<std::uint32_t>{2000});
  EXPECT_TRUE(LoggedSince(clicked, u"USB-Gerät ungültig gemacht"));
  // The line stood for the whole pause; the scan after it cleared the log.
  const auto& history = LogHistory();
  const auto shown = std::find_if(history.begin(), history.end(), [&](const auto& s) {
    return s.atMs >= clicked && !s.lines.empty() && s.lines.back() == u"USB-Gerät ungültig gemacht";
  });
  ASSERT_NE(shown, history.end());
  ASSERT_NE(std::next(shown), history.end());
  EXPECT_EQ(std::next(shown)->atMs - shown->atMs, 2000u);
  EXPECT_EQ(Rows(), Lines{u"Port 0: ungültiger Alias"});
  EXPECT_EQ(Text("Edit_Alias"), u"");
}

TEST_F(ServiceTest, ShiftDoubleClickWithAFailingSelectionAddsNoLineButPausesAndRescans) {
  OpenWith({u"A"});
  FailSelection(0);
  const std::size_t sleeps = clock.Sleeps().size();
  screen.DoubleClick("StatusBar1", {.shift = true});
  EXPECT_TRUE(CallsOf("WriteEEPROM").empty());
  EXPECT_EQ(SleepsSince(sleeps), std::vector<std::uint32_t>{2000});
  EXPECT_EQ(Scans(), 1u);
  EXPECT_FALSE(LoggedSince(0, u"USB-Gerät ungültig gemacht"));
}

TEST_F(ServiceTest, AFailingInvalidationSaysSo) {
  OpenWith({u"A"});
  Chip(0).faults.insert({sim::Fault::Kind::kWrite, 250});
  const std::uint64_t clicked = clock.NowMs();
  screen.DoubleClick("StatusBar1", {.shift = true});
  EXPECT_TRUE(LoggedSince(clicked, u"Fehler beim ungültig machen"));
  EXPECT_EQ(Rows(), Lines{u"Port 0: A"});
}

struct ToggleCase {
  bool configBefore;
  bool groupBefore;
  bool configAfter;
  bool groupAfter;
  bool focusMovesToField;
};

class DoubleClickToggleTest : public ServiceTest, public ::testing::WithParamInterface<ToggleCase> {};

TEST_P(DoubleClickToggleTest, TogglesConfigAndTheAliasGroupEachFromItsOwnState) {
  OpenWith({u"A"});
  form->Config1.SetVisible(GetParam().configBefore);
  form->GroupBox_Alias.SetVisible(GetParam().groupBefore);
  screen.ClickInto("Memo1");
  screen.DoubleClick("StatusBar1");
  EXPECT_EQ(ConfigShown(), GetParam().configAfter);
  EXPECT_EQ(AliasGroupShown(), GetParam().groupAfter);
  EXPECT_EQ(screen.Focused(), GetParam().focusMovesToField ? "Edit_Alias" : "Memo1");
  EXPECT_TRUE(io.Calls().empty());
}

INSTANTIATE_TEST_SUITE_P(StartStates, DoubleClickToggleTest,
                         ::testing::Values(ToggleCase{false, false, true, true, true},
                                           ToggleCase{true, true, false, false, false},
                                           ToggleCase{false, true, true, false, false},
                                           ToggleCase{true, false, false, true, false}));

TEST_F(ServiceTest, AfterAliasNamenADoubleClickShowsConfigAndHidesTheGroup) {
  OpenWith({u"A"});
  screen.ClickMenu("AliasNamen1");
  screen.DoubleClick("StatusBar1");
  EXPECT_TRUE(ConfigShown());
  EXPECT_FALSE(AliasGroupShown());
}

class ConfigTest : public ServiceTest {
 protected:
  void SetUp() override {
    sim::AddBoxWithInvalidRecord(store.bus);
    OpenWith({u"Büro-KL3"});
    screen.PickRow("ListBox1", 1);
    screen.DoubleClick("StatusBar1");
    ASSERT_TRUE(ConfigShown());
    io.ClearCalls();
    sleepsBefore = clock.Sleeps().size();
    clicked = clock.NowMs();
  }
  std::vector<std::uint32_t> NewSleeps() const { return SleepsSince(sleepsBefore); }
  std::size_t sleepsBefore = 0;
  std::uint64_t clicked = 0;
};

TEST_F(ConfigTest, AsksWithTheConfirmationForm) {
  screen.AnswerNextDialog(toolkit::ModalResult::kNo);
  screen.ClickMenu("Config1");
  ASSERT_EQ(screen.Dialogs().size(), 1u);
  const toolkit::MessageForm& asked = screen.Dialogs()[0].form;
  EXPECT_EQ(asked.type, toolkit::DialogType::kConfirmation);
  EXPECT_EQ(asked.title, u"Bestätigen");
  EXPECT_EQ(asked.text,
            u"Im USB-Chip (= MCP2200) der KL-USB die\r\nerforderliche Konfiguration einstellen?\r\n"
            u"\r\nIOMap := 11100111b\r\nBaudRateParam := 19200\r\nRxLEDMode := 0\r\n"
            u"TxLEDMode := 0\r\nFLOW := FALSE\r\nULOAD := TRUE\r\nSSPND := FALSE\r\n"
            u"INVERT := TRUE\r\n");
  ASSERT_EQ(asked.buttons.size(), 2u);
  EXPECT_EQ(asked.buttons[0].caption, u"&Ja");
  EXPECT_TRUE(asked.buttons[0].isDefault);
  EXPECT_EQ(asked.buttons[1].caption, u"&Nein");
  EXPECT_TRUE(asked.centredOnScreen);
  EXPECT_FALSE(app.UseTaskDialogs());
}

TEST_F(ConfigTest, YesWritesTheConfigurationIntoTheSelectedRowsBox) {
  screen.AnswerNextDialog(toolkit::ModalResult::kYes);
  screen.ClickMenu("Config1");
  EXPECT_EQ(CallsOf("ConfigureMCP2200"), Calls{"ConfigureMCP2200(231, 19200, 0, 0, 0, 1, 0, 1) = 1"});
  EXPECT_EQ(Calls(io.Calls().begin(), io.Calls().begin() + 3),
            (Calls{"SelectDevice(1) = 0", "IsConnected() = 1",
                   "ConfigureMCP2200(231, 19200, 0, 0, 0, 1, 0, 1) = 1"}));
  EXPECT_TRUE(LoggedSince(clicked, u"Configuration von \"Port 1: Büro-KL3\" erfolgreich"));
  EXPECT_EQ(NewSleeps(), std::vector<std::uint32_t>{30});
  EXPECT_EQ(Scans(), 1u);
}

TEST_F(ConfigTest, WorksOnARowWhoseRecordIsInvalid) {
  screen.PickRow("ListBox1", 0);
  screen.AnswerNextDialog(toolkit::ModalResult::kYes);
  screen.ClickMenu("Config1");
  EXPECT_TRUE(LoggedSince(clicked, u"Configuration von \"Port 0: ungültiger Alias\" erfolgreich"));
}

struct DeclineCase {
  const char* name;
  void (*answer)(toolkit::headless::HeadlessBackend&);
};

class ConfigDeclinedTest : public ConfigTest, public ::testing::WithParamInterface<DeclineCase> {};

TEST_P(ConfigDeclinedTest, WritesNothingYetPausesAndRescans) {
  GetParam().answer(screen);
  screen.ClickMenu("Config1");
  EXPECT_TRUE(CallsOf("ConfigureMCP2200").empty());
  EXPECT_EQ(NewSleeps(), std::vector<std::uint32_t>{30});
  EXPECT_EQ(Scans(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ConfigDeclinedTest,
    ::testing::Values(
        DeclineCase{"No", [](toolkit::headless::HeadlessBackend& s) { s.AnswerNextDialog(toolkit::ModalResult::kNo); }},
        DeclineCase{"Esc", [](toolkit::headless::HeadlessBackend& s) { s.PressEscInNextDialog(); }},
        DeclineCase{"Closed", [](toolkit::headless::HeadlessBackend& s) { s.CloseNextDialog(); }}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(ConfigTest, AFailingSelectionLogsItsCode) {
  FailSelection(1);
  screen.AnswerNextDialog(toolkit::ModalResult::kYes);
  screen.ClickMenu("Config1");
  EXPECT_TRUE(CallsOf("ConfigureMCP2200").empty());
  EXPECT_TRUE(LoggedSince(clicked, u"Fehler beim konfigurieren, iResult = -3"));
  EXPECT_EQ(NewSleeps(), std::vector<std::uint32_t>{30});
}

TEST_F(ConfigTest, AFailingConfigurationSaysBResultFalse) {
  Chip(1).faults.insert({sim::Fault::Kind::kConfigure});
  screen.AnswerNextDialog(toolkit::ModalResult::kYes);
  screen.ClickMenu("Config1");
  EXPECT_TRUE(LoggedSince(clicked, u"Fehler beim konfigurieren, bResult = FALSE"));
  EXPECT_EQ(Scans(), 1u);
}

TEST_F(ConfigTest, YesAfterARescanDuringTheQuestionConfiguresTheBoxThatWasChosen) {
  screen.WhileNextDialogIsOpen([this](toolkit::headless::HeadlessBackend& s) {
    sim::AddBox(store.bus, u"Neu");
    s.DeviceChange(toolkit::DeviceChangeKind::kArrived);
    EXPECT_EQ(Rows().size(), 3u);
    EXPECT_EQ(CurrentRow(), 0);  // the rescan moved the row away from the chosen box
  });
  screen.AnswerNextDialog(toolkit::ModalResult::kYes);
  screen.ClickMenu("Config1");
  const Calls configured = CallsOf("ConfigureMCP2200");
  ASSERT_EQ(configured.size(), 1u);
  const auto configure = std::find(io.Calls().begin(), io.Calls().end(), configured[0]);
  ASSERT_GE(configure - io.Calls().begin(), 2);
  EXPECT_EQ(*(configure - 2), "SelectDevice(1) = 0");
  EXPECT_TRUE(LoggedSince(clicked, u"Configuration von \"Port 1: Büro-KL3\" erfolgreich"));
  EXPECT_EQ(Scans(), 2u);  // the device change's and the one after the answer
}

TEST_F(ConfigTest, YesAfterTheChosenBoxWentAwayWritesTheSelectionError) {
  screen.WhileNextDialogIsOpen([this](toolkit::headless::HeadlessBackend& s) {
    store.bus.chips.erase(store.bus.chips.begin() + 1);
    s.DeviceChange(toolkit::DeviceChangeKind::kRemoved);
    EXPECT_EQ(Rows().size(), 1u);
  });
  screen.AnswerNextDialog(toolkit::ModalResult::kYes);
  screen.ClickMenu("Config1");
  EXPECT_TRUE(CallsOf("ConfigureMCP2200").empty());
  EXPECT_TRUE(LoggedSince(clicked, u"Fehler beim konfigurieren, iResult = -1"));
}

TEST_F(ConfigTest, TheWindowTakesNoInputWhileTheQuestionIsOpen) {
  screen.WhileNextDialogIsOpen([](toolkit::headless::HeadlessBackend& s) {
    EXPECT_THROW(s.Click("Button_Ein"), std::logic_error);
    EXPECT_THROW(s.PickRow("ListBox1", 0), std::logic_error);
  });
  screen.AnswerNextDialog(toolkit::ModalResult::kNo);
  screen.ClickMenu("Config1");
  EXPECT_TRUE(CallsOf("SetPin").empty());
}

TEST_F(ServiceTest, ConfigWithoutARowDoesNothingAtAll) {
  OpenWith({});
  screen.DoubleClick("StatusBar1");
  const std::size_t sleeps = clock.Sleeps().size();
  screen.ClickMenu("Config1");
  EXPECT_TRUE(screen.Dialogs().empty());
  EXPECT_EQ(clock.Sleeps().size(), sleeps);
  EXPECT_TRUE(io.Calls().empty());
}

}  // namespace
}  // namespace kelvo::ui::testing
