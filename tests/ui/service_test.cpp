/*
 * Exercises the main window's service functions over simulated boxes: the alias group, writing a
 * box's alias record, the shift double-click invalidation and the chip configuration question.
 * Servicing wraps a window fixture with helpers that open the window over given aliases and then
 * clear the recorded library calls, so every call check and every Scans() count sees only what the
 * test itself caused. Suites on WindowTest or WindowCaseTest run on every registered driver, while
 * the ...OnVirtualTime and Headless suites read the headless screen and virtual clock for pauses,
 * message forms and log history. Configuring's SetUp leaves the configuration menu item showing
 * with the second row chosen before each test.
 */
#include "device/alias_record.h"
#include "tests/ui/window_fixture.h"
#include "ui/window_texts.h"

namespace kelvo::ui::testing {
namespace {

// Adds the same helpers to whichever fixture it derives from; each member of the base is reached
// through this-> because the base depends on the template parameter.
template <class Fixture>
class Servicing : public Fixture {
 protected:
  // Boxes must be added before Open, because Open runs the window's first scan. Clearing the calls
  // afterwards drops that scan's InitMCP2200 call, so a test that rescans once then sees Scans()
  // == 1.
  void OpenWith(std::initializer_list<std::u16string_view> aliases) {
    this->AddBoxes(aliases);
    this->Open();
    this->io.ClearCalls();
  }
  // Returns only the pauses recorded after the first `count`; for example, count 3 over sleeps {a,
  // b, c, 2000} gives {2000}. Virtual() throws std::logic_error on a driver whose clock is not
  // virtual, and `count` must not exceed the number of sleeps.
  std::vector<std::uint32_t> SleepsSince(std::size_t count) const {
    const auto& sleeps = this->Virtual().Sleeps();
    return {sleeps.begin() + static_cast<std::ptrdiff_t>(count), sleeps.end()};
  }
  bool AliasGroupShown() const { return this->driver->Showing("GroupBox_Alias"); }
  bool ConfigShown() const { return this->driver->MenuItemShowing("Config1"); }
  // Copies the 22 EEPROM bytes at offsets 230 through 251 of the box at bus index `plugged`. Tests
  // compare these bytes between two boxes, or before and after a write that must not happen; Chip
  // uses at(), so an index past the bus throws.
  std::array<std::uint8_t, 22> Record(std::size_t plugged) {
    std::array<std::uint8_t, 22> bytes{};
    std::copy_n(this->Chip(plugged).eeprom.begin() + 230, 22, bytes.begin());
    return bytes;
  }
  // One click on the menu item toggles the group, so this works only while the group is hidden. A
  // failed ASSERT here ends this helper, not the calling test.
  void ShowAliasGroup() {
    this->driver->ClickMenu("AliasNamen1");
    ASSERT_TRUE(AliasGroupShown());
  }
  // Relies on the group's opening to focus the field with its old text selected, so the typed text
  // replaces the old alias instead of being appended to it.
  void EnterAlias(std::u16string_view alias) {
    ShowAliasGroup();
    this->driver->Type(alias);  // the field has the focus and its text is selected
  }
};

// Instantiated for every registered driver at the bottom of the file.
class ServiceTest : public Servicing<WindowTest> {};

// Pins the 2000 ms pause after the invalidation, and the 30 ms after the
// configuration's question, on the virtual clock; reads the message form
// as the model handed it over. Headless only.
class ServiceOnVirtualTimeTest : public Servicing<HeadlessWindowTest> {};

// Reads the message form as the model handed it over, and every state the
// log went through, also a line that the rescan in the same handler
// replaced before a native window caught up and showed it. Headless only.
class HeadlessServiceTest : public Servicing<HeadlessWindowTest> {};

// The same menu item shows the group and focuses its field on the first click, then hides the
// group on the second.
TEST_P(ServiceTest, AliasNamenTogglesTheGroupAndFocusesTheField) {
  OpenWith({u"A"});
  driver->ClickMenu("AliasNamen1");
  EXPECT_TRUE(AliasGroupShown());
  EXPECT_EQ(driver->Focused(), "Edit_Alias");
  driver->ClickMenu("AliasNamen1");
  EXPECT_FALSE(AliasGroupShown());
}

// With no rows there is no alias to edit, so the click neither shows the group nor takes the focus
// away from where it was.
TEST_P(ServiceTest, AliasNamenWithAnEmptyListKeepsTheGroupHidden) {
  OpenWith({});
  const std::string focusBefore = driver->Focused();
  driver->ClickMenu("AliasNamen1");
  EXPECT_FALSE(AliasGroupShown());
  EXPECT_EQ(driver->Focused(), focusBefore);
}

// Writes on row 1, then checks the rescan's effects: the list is rebuilt with the new alias, the
// current row falls back to 0, and the field shows row 0's alias "A". The log line is looked for
// only in log states from the click onwards.
TEST_F(HeadlessServiceTest, SetAliasWritesTheFieldIntoTheBoxAndRescans) {
  OpenWith({u"A", u"B"});
  driver->PickRow("ListBox1", 1);
  EnterAlias(u"Büro-KL3");
  const std::uint64_t clicked = NowMs();
  driver->Click("Button_SetAlias");
  EXPECT_TRUE(LoggedSince(clicked, u"neue Seriennummer geschrieben"));
  EXPECT_EQ(Rows(), (Lines{u"Port 0: A", u"Port 1: Büro-KL3"}));
  EXPECT_EQ(CurrentRow(), 0);
  EXPECT_EQ(Text("Edit_Alias"), u"A");
  EXPECT_EQ(Scans(), 1u);
}

// Writes " all " once by the button on row 0 and once by Enter on row 1. For the second write, the
// caret is put after row 1's text "B", "\b" deletes it and "\r" submits, so both paths must leave
// byte-identical records and the same listed form. Each write rescans once, giving two scans.
TEST_P(ServiceTest, EnterWritesExactlyWhatSetAliasWrites) {
  OpenWith({u"A", u"B"});
  EnterAlias(u" all ");
  driver->Click("Button_SetAlias");
  driver->PickRow("ListBox1", 1);
  driver->ClickAfterText("Edit_Alias");
  driver->Type(u"\b all \r");
  EXPECT_EQ(Record(1), Record(0));
  EXPECT_EQ(Rows(), (Lines{u"Port 0: xALLx", u"Port 1: xALLx"}));
  EXPECT_EQ(Scans(), 2u);
}

// "\b" deletes the selected old text and "\r" writes the now empty field, which reads back as
// no_alias.
TEST_P(ServiceTest, AnEmptyFieldIsStoredAsNoAlias) {
  OpenWith({u"A"});
  EnterAlias(u"\b\r");
  EXPECT_EQ(Rows(), Lines{u"Port 0: no_alias"});
}

// A write fault at EEPROM address 235 makes the write return -3, and that code appears in the log
// line. The rescan still runs, and the half-written record then reads back as an invalid alias.
TEST_F(HeadlessServiceTest, AFailingWriteLogsItsCodeAndStillRescans) {
  OpenWith({u"A"});
  Chip(0).faults.insert({sim::Fault::Kind::kWrite, 235});
  const std::uint64_t clicked = NowMs();
  EnterAlias(u"Neuer-Name\r");
  EXPECT_TRUE(LoggedSince(clicked, u"Fehler beim Schreiben der Seriennummer, iResult = -3"));
  EXPECT_EQ(Scans(), 1u);
  EXPECT_EQ(Rows(), Lines{u"Port 0: ungültiger Alias"});
}

// `name` labels the case in failure output through PrintTo; `typed` goes into the field; `named`
// is the fragment the information box must contain.
struct UnstorableCase {
  const char* name;
  std::u16string_view typed;
  std::u16string_view named;  // the character the box names, with its code point
};

// Lets gtest print the case by its short name instead of dumping the struct's bytes.
void PrintTo(const UnstorableCase& c, std::ostream* out) { *out << c.name; }

class UnstorableAliasTest : public Servicing<WindowCaseTest<UnstorableCase>> {};

// An alias with any character above U+00FF must leave the record bytes and the library's write
// calls untouched. Exactly one box is shown, whose text starts with the title "Informationen: "
// (rfind at position 0 tests the prefix), names the offending character, and states the allowed
// range. The rescan still runs once, and the row keeps "A".
TEST_P(UnstorableAliasTest, WritesNothingShowsAnInformationBoxAndRescans) {
  OpenWith({u"A"});
  const auto before = Record(0);
  EnterAlias(GetCase().typed);
  driver->Click("Button_SetAlias");
  EXPECT_EQ(Record(0), before);
  EXPECT_TRUE(CallsOf("WriteEEPROM").empty());
  const Lines shown = driver->DialogTexts();
  ASSERT_EQ(shown.size(), 1u);
  const std::u16string& box = shown[0];
  EXPECT_EQ(box.rfind(u"Informationen: ", 0), 0u) << "the title";
  EXPECT_NE(box.find(GetCase().named), std::u16string::npos);
  EXPECT_NE(box.find(u"nicht geschrieben"), std::u16string::npos);
  EXPECT_NE(box.find(u"U+0000 bis U+00FF"), std::u16string::npos);
  EXPECT_EQ(Scans(), 1u);
  EXPECT_EQ(Rows(), Lines{u"Port 0: A"});
}

// € and Ł lie above U+00FF. "FirstOfTwo" holds two such characters, and the box names only the
// first one, U+0100. The plug character is a surrogate pair in UTF-16 and must be named by its
// single code point, U+1F50C.
INSTANTIATE_WINDOW_CASES(Aliases, UnstorableAliasTest,
                         UnstorableCase{"EuroSign", u"€-Box", u"\u201E€\u201C (U+20AC)"},
                         UnstorableCase{"AfterLatin1", u"Büro-Ł", u"\u201EŁ\u201C (U+0141)"},
                         UnstorableCase{"FirstOfTwo", u"a\u0100b\u0101", u"(U+0100)"},
                         UnstorableCase{"BeyondTheBasicPlane", u"Box\U0001F50C",
                                        u"\u201E\U0001F50C\u201C (U+1F50C)"});
// A lone surrogate can be put into the headless field only: a Qt field
// drops it as it is typed.
INSTANTIATE_TEST_SUITE_P(
    LoneSurrogate, UnstorableAliasTest,
    ::testing::Combine(::testing::Values(DriverFactory{"Headless", true,
                                                       [] {
                                                         // The only driver for this case is headless, so the
                                                         // one test produced is named "Headless_0" by
                                                         // DriverAndIndex.
                                                         return std::make_unique<
                                                             kelvo::testing::HeadlessDriver>();
                                                       }}),
                       ::testing::Values(UnstorableCase{"LoneSurrogate", u"x\xD800", u"(U+D800)"})),
    DriverAndIndex());

// Reads the message form model itself rather than its rendered text: an information dialog titled
// "Informationen".
TEST_F(HeadlessServiceTest, AnUnstorableAliasIsToldInAnInformationForm) {
  OpenWith({u"A"});
  EnterAlias(u"€-Box");
  screen.Click("Button_SetAlias");
  ASSERT_EQ(screen.Dialogs().size(), 1u);
  const toolkit::MessageForm& box = screen.Dialogs()[0].form;
  EXPECT_EQ(box.type, toolkit::DialogType::kInformation);
  EXPECT_EQ(box.title, u"Informationen");
}

// ÿ is U+00FF, the top of the storable range, and U+00A0 is a no-break space. Neither triggers a
// box, and both read back unchanged in the row.
TEST_P(ServiceTest, EveryCharacterUpToU00FFIsWrittenAsItIs) {
  OpenWith({u"A"});
  EnterAlias(u"ÿß-Öl\u00A0");
  driver->Click("Button_SetAlias");
  EXPECT_TRUE(driver->DialogTexts().empty());
  EXPECT_EQ(Rows(), Lines{u"Port 0: ÿß-Öl\u00A0"});
}

// When selecting the box fails, no write is attempted and no success line appears anywhere in the
// log's history (since time 0), but the list is still rescanned once.
TEST_P(ServiceTest, SetAliasWithAFailingSelectionWritesNothingButRescans) {
  OpenWith({u"A"});
  ShowAliasGroup();
  FailSelection(0);
  driver->Click("Button_SetAlias");
  EXPECT_TRUE(CallsOf("WriteEEPROM").empty());
  EXPECT_EQ(Scans(), 1u);
  EXPECT_FALSE(LoggedSince(0, u"neue Seriennummer geschrieben"));
}

// Shift plus a double-click on the status bar makes one EEPROM write at address 250, which returns
// 0, followed by exactly one 2000 ms pause. The history search finds the first log state since the
// click whose last line is the message; the next state must come 2000 ms later. The row then reads
// as an invalid alias, and the field is empty.
TEST_F(ServiceOnVirtualTimeTest, ShiftDoubleClickInvalidatesPausesTwoSecondsAndRescans) {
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

// With a failing selection, the write and its log line are skipped, yet the 2000 ms pause and the
// rescan still happen.
TEST_F(ServiceOnVirtualTimeTest, ShiftDoubleClickWithAFailingSelectionAddsNoLineButPausesAndRescans) {
  OpenWith({u"A"});
  FailSelection(0);
  const std::size_t sleeps = clock.Sleeps().size();
  screen.DoubleClick("StatusBar1", {.shift = true});
  EXPECT_TRUE(CallsOf("WriteEEPROM").empty());
  EXPECT_EQ(SleepsSince(sleeps), std::vector<std::uint32_t>{2000});
  EXPECT_EQ(Scans(), 1u);
  EXPECT_FALSE(LoggedSince(0, u"USB-Gerät ungültig gemacht"));
}

// A write fault at address 250 makes the invalidation fail and be logged, and the record keeps its
// alias "A".
TEST_F(ServiceOnVirtualTimeTest, AFailingInvalidationSaysSo) {
  OpenWith({u"A"});
  Chip(0).faults.insert({sim::Fault::Kind::kWrite, 250});
  const std::uint64_t clicked = clock.NowMs();
  screen.DoubleClick("StatusBar1", {.shift = true});
  EXPECT_TRUE(LoggedSince(clicked, u"Fehler beim ungültig machen"));
  EXPECT_EQ(Rows(), Lines{u"Port 0: A"});
}

// Visibility of the configuration menu item and the alias group before and after the double-click,
// and whether the focus lands in the alias field.
struct ToggleCase {
  bool configBefore;
  bool groupBefore;
  bool configAfter;
  bool groupAfter;
  bool focusMovesToField;
};

class DoubleClickToggleTest : public Servicing<WindowCaseTest<ToggleCase>> {};

// Both visibilities are set directly, and the focus is put in Memo1 before a plain double-click.
// Each control flips from its own state, and the focus moves to the field only in the case where
// both started hidden. No library call is made.
TEST_P(DoubleClickToggleTest, TogglesConfigAndTheAliasGroupEachFromItsOwnState) {
  OpenWith({u"A"});
  form->Config1.SetVisible(GetCase().configBefore);
  form->GroupBox_Alias.SetVisible(GetCase().groupBefore);
  driver->ClickAfterText("Memo1");
  driver->DoubleClick("StatusBar1", false);
  EXPECT_EQ(ConfigShown(), GetCase().configAfter);
  EXPECT_EQ(AliasGroupShown(), GetCase().groupAfter);
  EXPECT_EQ(driver->Focused(), GetCase().focusMovesToField ? "Edit_Alias" : "Memo1");
  EXPECT_TRUE(io.Calls().empty());
}

// Covers all four combinations of the two starting visibilities.
INSTANTIATE_WINDOW_CASES(StartStates, DoubleClickToggleTest, ToggleCase{false, false, true, true, true},
                         ToggleCase{true, true, false, false, false},
                         ToggleCase{false, true, true, false, false},
                         ToggleCase{true, false, false, true, false});

// The menu item shows the group; the double-click then flips both controls independently, showing
// the configuration item and hiding the group.
TEST_P(ServiceTest, AfterAliasNamenADoubleClickShowsConfigAndHidesTheGroup) {
  OpenWith({u"A"});
  driver->ClickMenu("AliasNamen1");
  driver->DoubleClick("StatusBar1", false);
  EXPECT_TRUE(ConfigShown());
  EXPECT_FALSE(AliasGroupShown());
}

// Config on the second row's box (the first row's record is invalid).
template <class Fixture>
class Configuring : public Servicing<Fixture> {
 protected:
  // The box with the invalid record is added first, so it sits at bus index 0 and row 0, and
  // "Büro-KL3" lands at row 1. A failed ASSERT here means the test body is not run. `clicked` is
  // taken last, so LoggedSince sees only lines the test causes.
  void SetUp() override {
    sim::AddBoxWithInvalidRecord(this->store.bus);
    this->OpenWith({u"Büro-KL3"});
    this->driver->PickRow("ListBox1", 1);
    this->driver->DoubleClick("StatusBar1", false);
    ASSERT_TRUE(this->ConfigShown());
    this->io.ClearCalls();
    clicked = this->NowMs();
  }
  std::uint64_t clicked = 0;
};

class ConfigTest : public Configuring<WindowTest> {};

// Pins the 30 ms pause after the question and reads the question as the
// model handed it over, answers it by key and frame: headless only.
class ConfigOnVirtualTimeTest : public ServiceOnVirtualTimeTest {
 protected:
  // Mirrors Configuring::SetUp on the headless screen, and also records the number of sleeps so
  // far, so NewSleeps returns only the test's own pauses.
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

// Answering No makes the modal question return, so ClickMenu finishes. The form must be a
// confirmation titled "Bestätigen", with CRLF line breaks, the default button "&Ja" first, then
// "&Nein", and centred on the screen.
TEST_F(ConfigOnVirtualTimeTest, AsksWithTheConfirmationForm) {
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
}

// After Yes, the first three recorded calls must be the selection of bus index 1, the connection
// check and the configuration itself, which returns 1. The success line names the row's text,
// followed by one 30 ms pause and one rescan.
TEST_F(ConfigOnVirtualTimeTest, YesWritesTheConfigurationIntoTheSelectedRowsBox) {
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

// Configuration does not read the alias record, so it also runs on row 0, whose record is invalid;
// the log names the row by its listed text.
TEST_P(ConfigTest, WorksOnARowWhoseRecordIsInvalid) {
  driver->PickRow("ListBox1", 0);
  driver->AnswerNextDialog(toolkit::ModalResult::kYes);
  driver->ClickMenu("Config1");
  EXPECT_TRUE(LoggedSince(clicked, u"Configuration von \"Port 0: ungültiger Alias\" erfolgreich"));
}

// `answer` prepares how the headless screen will end the next dialog.
struct DeclineCase {
  const char* name;
  void (*answer)(toolkit::headless::HeadlessBackend&);
};

void PrintTo(const DeclineCase& answer, std::ostream* out) { *out << answer.name; }

class ConfigDeclinedOnVirtualTimeTest : public ConfigOnVirtualTimeTest, public ::testing::WithParamInterface<DeclineCase> {};

// Each way of declining (No, Esc, closing the frame) skips the configuration but keeps the 30 ms
// pause and the rescan.
TEST_P(ConfigDeclinedOnVirtualTimeTest, WritesNothingYetPausesAndRescans) {
  GetParam().answer(screen);
  screen.ClickMenu("Config1");
  EXPECT_TRUE(CallsOf("ConfigureMCP2200").empty());
  EXPECT_EQ(NewSleeps(), std::vector<std::uint32_t>{30});
  EXPECT_EQ(Scans(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ConfigDeclinedOnVirtualTimeTest,
    ::testing::Values(
        DeclineCase{"No", [](toolkit::headless::HeadlessBackend& s) { s.AnswerNextDialog(toolkit::ModalResult::kNo); }},
        DeclineCase{"Esc", [](toolkit::headless::HeadlessBackend& s) { s.PressEscInNextDialog(); }},
        DeclineCase{"Closed", [](toolkit::headless::HeadlessBackend& s) { s.CloseNextDialog(); }}),
    [](const auto& param) { return std::string(param.param.name); });

// A selection fault on bus index 1 is logged with its code -3, and no configuration call follows;
// the 30 ms pause still happens.
TEST_F(ConfigOnVirtualTimeTest, AFailingSelectionLogsItsCode) {
  FailSelection(1);
  screen.AnswerNextDialog(toolkit::ModalResult::kYes);
  screen.ClickMenu("Config1");
  EXPECT_TRUE(CallsOf("ConfigureMCP2200").empty());
  EXPECT_TRUE(LoggedSince(clicked, u"Fehler beim konfigurieren, iResult = -3"));
  EXPECT_EQ(NewSleeps(), std::vector<std::uint32_t>{30});
}

// A configure fault makes the call report false, which is logged as "bResult = FALSE"; the rescan
// still runs once.
TEST_P(ConfigTest, AFailingConfigurationSaysBResultFalse) {
  Chip(1).faults.insert({sim::Fault::Kind::kConfigure});
  driver->AnswerNextDialog(toolkit::ModalResult::kYes);
  driver->ClickMenu("Config1");
  EXPECT_TRUE(LoggedSince(clicked, u"Fehler beim konfigurieren, bResult = FALSE"));
  EXPECT_EQ(Scans(), 1u);
}

// While the question is open, a box is appended at bus index 2, and the device change rescans,
// moving the current row to 0. The configure call must still follow SelectDevice(1), two calls
// earlier, so the box chosen before the question is the one configured. There are two scans: one
// from the device change and one after the answer.
TEST_P(ConfigTest, YesAfterARescanDuringTheQuestionConfiguresTheBoxThatWasChosen) {
  driver->WhileNextDialogIsOpen([this] {
    sim::AddBox(store.bus, u"Neu");
    driver->DeviceChange(toolkit::DeviceChangeKind::kArrived);
    EXPECT_EQ(Rows().size(), 3u);
    EXPECT_EQ(CurrentRow(), 0);  // the rescan moved the row away from the chosen box
  });
  driver->AnswerNextDialog(toolkit::ModalResult::kYes);
  driver->ClickMenu("Config1");
  const Calls configured = CallsOf("ConfigureMCP2200");
  ASSERT_EQ(configured.size(), 1u);
  const auto configure = std::find(io.Calls().begin(), io.Calls().end(), configured[0]);
  ASSERT_GE(configure - io.Calls().begin(), 2);
  EXPECT_EQ(*(configure - 2), "SelectDevice(1) = 0");
  EXPECT_TRUE(LoggedSince(clicked, u"Configuration von \"Port 1: Büro-KL3\" erfolgreich"));
  EXPECT_EQ(Scans(), 2u);  // the device change's and the one after the answer
}

// Removing bus index 1 during the question leaves one row. After Yes, the selection of the chosen
// box fails with -1, which is logged, and nothing is configured.
TEST_P(ConfigTest, YesAfterTheChosenBoxWentAwayWritesTheSelectionError) {
  driver->WhileNextDialogIsOpen([this] {
    store.bus.chips.erase(store.bus.chips.begin() + 1);
    driver->DeviceChange(toolkit::DeviceChangeKind::kRemoved);
    EXPECT_EQ(Rows().size(), 1u);
  });
  driver->AnswerNextDialog(toolkit::ModalResult::kYes);
  driver->ClickMenu("Config1");
  EXPECT_TRUE(CallsOf("ConfigureMCP2200").empty());
  EXPECT_TRUE(LoggedSince(clicked, u"Fehler beim konfigurieren, iResult = -1"));
}

// The headless backend throws std::logic_error for input aimed at the main window while the modal
// question is open, so no switch reaches the pins.
TEST_F(ConfigOnVirtualTimeTest, TheWindowTakesNoInputWhileTheQuestionIsOpen) {
  screen.WhileNextDialogIsOpen([](toolkit::headless::HeadlessBackend& s) {
    EXPECT_THROW(s.Click("Button_Ein"), std::logic_error);
    EXPECT_THROW(s.PickRow("ListBox1", 0), std::logic_error);
  });
  screen.AnswerNextDialog(toolkit::ModalResult::kNo);
  screen.ClickMenu("Config1");
  EXPECT_TRUE(CallsOf("SetPin").empty());
}

// The double-click shows the configuration item. The sleeps are counted only after it, so that
// with no rows the click on Config1 shows no dialog, pauses not at all and calls nothing.
TEST_F(ServiceOnVirtualTimeTest, ConfigWithoutARowDoesNothingAtAll) {
  OpenWith({});
  screen.DoubleClick("StatusBar1");
  const std::size_t sleeps = clock.Sleeps().size();
  screen.ClickMenu("Config1");
  EXPECT_TRUE(screen.Dialogs().empty());
  EXPECT_EQ(clock.Sleeps().size(), sleeps);
  EXPECT_TRUE(io.Calls().empty());
}

INSTANTIATE_WINDOW_TESTS(ServiceTest);
INSTANTIATE_WINDOW_TESTS(ConfigTest);

}  // namespace
}  // namespace kelvo::ui::testing
