// The contract every toolkit backend keeps: it shows each aspect the model
// announces and feeds back each kind of input as the model expects. The
// same cases run against every window driver linked into the program.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "testing/window_driver.h"
#include "tests/toolkit/test_form.h"
#include "toolkit/application.h"
#include "toolkit/controls.h"
#include "toolkit/form.h"
#include "toolkit/list_box.h"
#include "toolkit/text_controls.h"
#include "toolkit/timer.h"

namespace kelvo::toolkit::contract {
namespace {

using Lines = std::vector<std::u16string>;
using BackendCase = kelvo::testing::DriverFactory;
using kelvo::testing::EditingKey;
using kelvo::testing::WindowDriver;

// Each instance gets a fresh driver, application and form from one registered backend, and SetUp
// shows the form before any test body runs. The members must keep this order: each is built from
// the one above it and destroyed before it, so the form goes first and the driver last.
class BackendContract : public ::testing::TestWithParam<BackendCase> {
 protected:
  std::unique_ptr<WindowDriver> driver = GetParam().make();
  Application app{driver->GetBackend(), driver->GetClock()};
  std::unique_ptr<Form> form = std::make_unique<Form>(app, testing::kTestDesign);
  std::vector<std::string> events;

  void SetUp() override { form->Show(); }
  template <class T>
  T& Get(const char* name) {
    return form->Get<T>(name);
  }
  // Makes every click on control append the label what to events. The label is a string literal,
  // so the captured pointer stays valid.
  void Note(Control& control, const char* what) {
    control.onClick = [this, what](Component&) { events.push_back(what); };
  }
};

TEST_P(BackendContract, ShowsTheFormAndEveryControlAsDesigned) {
  EXPECT_EQ(driver->WindowCaption(), u"Test");
  EXPECT_EQ(driver->ClientSize(), (Size{300, 300}));
  EXPECT_EQ(driver->Bounds("Inner"), (Rect{10, 20, 100, 100}));
  EXPECT_EQ(driver->Bounds("List"), (Rect{120, 60, 70, 100}));
  EXPECT_EQ(driver->TextLines("OuterButton"), Lines{u"Other"});
  EXPECT_EQ(driver->TextLines("Outer"), Lines{u"Outer"});
  EXPECT_TRUE(driver->Showing("InnerButton"));
  // A control's own flag is not what counts here. A control inside a hidden parent must not be
  // showing, and FollowsTextBoundsAndVisibility checks that it shows once the parent is made
  // visible.
  EXPECT_FALSE(driver->Showing("Name")) << "inside a hidden group box";
  EXPECT_FALSE(driver->Showing("Spare"));
  EXPECT_TRUE(driver->MenuItemShowing("Shown"));
  EXPECT_FALSE(driver->MenuItemShowing("Secret"));
}

TEST_P(BackendContract, SaysWhetherItsClockIsVirtual) {
  EXPECT_EQ(driver->VirtualTime(), GetParam().virtualTime) << "the registration says the same";
  const std::uint64_t before = driver->GetClock().NowMs();
  driver->LetTimePass(30);
  const std::uint64_t passed = driver->GetClock().NowMs() - before;
  // A virtual clock advances by exactly the 30 ms the test lets pass. A real clock may advance by
  // more, but never by less.
  if (driver->VirtualTime()) {
    EXPECT_EQ(passed, 30u) << "virtual time passes exactly as the test lets it";
  } else {
    EXPECT_GE(passed, 30u);
  }
}

TEST_P(BackendContract, FollowsTextBoundsAndVisibility) {
  // A lone \r and a \r\n both end a line, so the driver's TextLines must split each of these texts
  // into two lines.
  Get<Button>("InnerButton").SetText(u"Los\rweiter");
  Get<Label>("InnerLabel").SetText(u"eins\r\nzwei");
  Get<GroupBox>("Hidden").SetVisible(true);
  Get<Button>("Spare").SetBounds({200, 40, 80, 25});
  Get<Button>("Spare").SetVisible(true);
  form->GetMenuItem("Secret").SetVisible(true);
  form->GetMenuItem("Shown").SetCaption(u"Neu");
  EXPECT_EQ(driver->TextLines("InnerButton"), (Lines{u"Los", u"weiter"}));
  EXPECT_EQ(driver->TextLines("InnerLabel"), (Lines{u"eins", u"zwei"}));
  EXPECT_TRUE(driver->Showing("Name"));
  EXPECT_EQ(driver->Bounds("Spare"), (Rect{200, 40, 80, 25}));
  EXPECT_TRUE(driver->Showing("Spare"));
  EXPECT_TRUE(driver->MenuItemShowing("Secret"));
  EXPECT_EQ(driver->MenuItemCaption("Shown"), u"Neu");
}

TEST_P(BackendContract, ListShowsRowsCurrentRowAndSelectionAcrossModes) {
  auto& list = Get<ListBox>("List");
  Note(list, "list click");
  for (const char16_t* row : {u"a", u"b", u"c"}) list.AddRow(row);
  list.SetCurrentRow(1);
  // Each check on the window follows LetDueTimersRun, so a backend may bring program changes to
  // the list on its next due timer rather than at once.
  driver->LetDueTimersRun();
  EXPECT_EQ(driver->Rows("List"), (Lines{u"a", u"b", u"c"}));
  EXPECT_EQ(driver->CurrentRow("List"), 1);
  EXPECT_EQ(driver->SelectedRows("List"), std::vector<int>{1});

  list.SetMultiSelect(true);
  // In multi-select mode, SetCurrentRow(2) after SelectAll must keep all three rows selected and
  // not narrow the selection to the current row.
  list.SelectAll();
  list.SetCurrentRow(2);
  driver->LetDueTimersRun();
  EXPECT_TRUE(driver->MultipleSelection("List"));
  EXPECT_EQ(driver->Rows("List"), (Lines{u"a", u"b", u"c"}));
  EXPECT_EQ(driver->CurrentRow("List"), 2);
  EXPECT_EQ(driver->SelectedRows("List"), (std::vector<int>{0, 1, 2}));

  // Leaving multi-select narrows the selection to the current row, which is 2.
  list.SetMultiSelect(false);
  driver->LetDueTimersRun();
  EXPECT_FALSE(driver->MultipleSelection("List"));
  EXPECT_EQ(driver->CurrentRow("List"), 2);
  EXPECT_EQ(driver->SelectedRows("List"), std::vector<int>{2});
  // None of AddRow, SetCurrentRow, SetMultiSelect or SelectAll may run the onClick that Note
  // attached.
  EXPECT_TRUE(events.empty()) << "program changes fire no click";
}

TEST_P(BackendContract, PickingAndSteppingRowsGoThroughTheModel) {
  auto& list = Get<ListBox>("List");
  Note(list, "list click");
  for (const char16_t* row : {u"a", u"b", u"c"}) list.AddRow(row);
  // User actions work the other way round. Picking row 2 must move the model's current row and the
  // focus, and the arrow up then moves both the model and the window to row 1. Each of the two
  // actions counts as one click.
  driver->PickRow("List", 2);
  EXPECT_EQ(list.CurrentRow(), 2);
  EXPECT_EQ(driver->Focused(), "List");
  driver->PressArrow(-1);
  EXPECT_EQ(list.CurrentRow(), 1);
  EXPECT_EQ(driver->CurrentRow("List"), 1);
  EXPECT_EQ(events, (std::vector<std::string>{"list click", "list click"}));
}

TEST_P(BackendContract, MemoAndStatusBarShowTheirLinesAndPanels) {
  auto& memo = Get<Memo>("Log");
  memo.AppendLine(u"erste");
  memo.AppendLine(u"zweite");
  Get<StatusBar>("Bar").SetPanelText(0, u"Bereit");
  Get<StatusBar>("Bar").SetPanelText(1, u"2 Geräte");
  driver->LetDueTimersRun();
  EXPECT_EQ(driver->MemoLines("Log"), (Lines{u"erste", u"zweite"}));
  EXPECT_EQ(driver->Panels("Bar"), (Lines{u"Bereit", u"2 Geräte"}));
  // After Clear, only the lines appended later may show, not the old lines followed by the new
  // one.
  memo.Clear();
  memo.AppendLine(u"neu");
  driver->LetDueTimersRun();
  EXPECT_EQ(driver->MemoLines("Log"), Lines{u"neu"});
}

TEST_P(BackendContract, ClicksMenuCommandsAndTheCloseCommandReachTheHandlers) {
  Note(Get<Button>("InnerButton"), "button");
  form->GetMenuItem("Shown").onClick = [this](Component&) { events.push_back("menu"); };
  form->onClose = [this](Component&) { events.push_back("close"); };
  // The three handlers must fire in the order of the actions, and closing must also take the
  // window away.
  driver->Click("InnerButton");
  driver->ClickMenu("Shown");
  driver->CloseWindow();
  EXPECT_EQ(events, (std::vector<std::string>{"button", "menu", "close"}));
  EXPECT_TRUE(driver->WindowGone());
}

TEST_P(BackendContract, TypingGoesThroughTheModelWithinTheLengthLimit) {
  // Name sits in the Hidden group box, which must be shown before the field can take the focus.
  Get<GroupBox>("Hidden").SetVisible(true);
  auto& edit = Get<Edit>("Name");
  std::u16string seen;
  edit.onKeyPress = [&](Component&, char16_t& key) { seen += key; };
  ASSERT_TRUE(form->SetFocus(edit));
  driver->Type(u"\bxÄyzuv\r");
  // Entering the field selected it all: Backspace clears it, then five fit.
  EXPECT_EQ(edit.Text(), u"xÄyzu");
  EXPECT_EQ(driver->TextLines("Name"), Lines{u"xÄyzu"});
  // onKeyPress sees all eight characters, including the refused v and the Enter that inserts
  // nothing.
  EXPECT_EQ(seen, u"\bxÄyzuv\r");
}

TEST_P(BackendContract, EnterAndSpaceClickTheFocusedButton) {
  Note(Get<Button>("InnerButton"), "button");
  ASSERT_TRUE(form->SetFocus(Get<Button>("InnerButton")));
  driver->Type(u"\r");
  driver->Type(u" ");
  // Enter and Space each click the button once, and an ordinary letter does not click it.
  driver->Type(u"x");
  EXPECT_EQ(events, (std::vector<std::string>{"button", "button"}));
}

TEST_P(BackendContract, TabMovesTheFocusInTheModelsOrder) {
  ASSERT_TRUE(form->SetFocus(Get<Button>("InnerButton")));
  const std::vector<Control*> order = form->FocusOrder();
  driver->PressTab(false);
  // Only agreement is required: whichever control the model's order puts after InnerButton, the
  // window must focus that same control, and Shift+Tab must bring the focus back.
  EXPECT_EQ(driver->Focused(), form->Focused()->Name());
  EXPECT_NE(form->Focused()->Name(), "InnerButton");
  driver->PressTab(true);
  EXPECT_EQ(driver->Focused(), "InnerButton");
}

TEST_P(BackendContract, PointerEnterAndLeaveFollowTheModelsHitTest) {
  for (const char* name : {"Outer", "OuterButton"}) {
    Control& c = Get<Control>(name);
    c.onMouseEnter = [this, name](Component&) { events.push_back(std::string("enter ") + name); };
    c.onMouseLeave = [this, name](Component&) { events.push_back(std::string("leave ") + name); };
  }
  driver->MovePointerTo("Outer");
  // Pointing at OuterButton counts as leaving Outer, and each leave must arrive before the
  // following enter, as the model's hit test decides.
  driver->MovePointerTo("OuterButton");
  driver->MovePointerOffControls();
  EXPECT_EQ(events, (std::vector<std::string>{"enter Outer", "leave Outer", "enter OuterButton",
                                              "leave OuterButton"}));
}

TEST_P(BackendContract, HintShowsAndHidesWhenTheModelSays) {
  app.SetShowHint(true);
  // A zero pause makes the hint due at the next timer run. The very long hide pause keeps it from
  // going away over time, so moving the pointer off the controls is what must hide it.
  app.SetHintPauseMs(0);
  app.SetHintHidePauseMs(100000);
  driver->MovePointerTo("InnerButton");
  driver->LetDueTimersRun();
  EXPECT_EQ(driver->HintLines(), Lines{u"button hint"});
  driver->MovePointerOffControls();
  EXPECT_TRUE(driver->HintLines().empty());
}


TEST_P(BackendContract, StatusBarDoubleClickReportsShift) {
  std::vector<bool> shifts;
  Get<StatusBar>("Bar").onDoubleClick = [&](Component&, ShiftState s) { shifts.push_back(s.shift); };
  // The shift flag given to DoubleClick must reach the handler's ShiftState unchanged, first false
  // and then true.
  driver->DoubleClick("Bar", false);
  driver->DoubleClick("Bar", true);
  EXPECT_EQ(shifts, (std::vector<bool>{false, true}));
}

TEST_P(BackendContract, DeviceChangesReachTheForm) {
  std::vector<DeviceChangeKind> kinds;
  form->onDeviceChange = [&](DeviceChangeKind kind) { kinds.push_back(kind); };
  // A device arrival must reach the form's onDeviceChange exactly once, as kArrived.
  driver->DeviceArrives();
  EXPECT_EQ(kinds, std::vector<DeviceChangeKind>{DeviceChangeKind::kArrived});
}

TEST_P(BackendContract, MessageFormsAnswerWithTheButtonPressed) {
  // Answers are queued and used in order: the first dialog gets No and the second gets Yes.
  // DialogTexts records each dialog as its title, here "Bestätigen" for a confirmation, followed
  // by the text.
  driver->AnswerNextDialog(ModalResult::kNo);
  driver->AnswerNextDialog(ModalResult::kYes);
  EXPECT_EQ(app.MessageDlg(u"Wirklich?", DialogType::kConfirmation, DialogButtons::kYesNo),
            ModalResult::kNo);
  EXPECT_EQ(app.MessageDlg(u"Noch einmal?", DialogType::kConfirmation, DialogButtons::kYesNo),
            ModalResult::kYes);
  EXPECT_EQ(driver->DialogTexts(),
            (Lines{u"Bestätigen: Wirklich?", u"Bestätigen: Noch einmal?"}));
}

// MessageDlg must keep serving the form while it waits. The timer that the button enables fires
// and its change shows at once, a device arrival is handled, and only then does MessageDlg return.
// The tick disables itself, so during the 400 ms it fires once rather than eight times.
TEST_P(BackendContract, AMessageFormServesTicksAndDeviceChangesWhileItIsOpen) {
  Timer& tick = form->GetTimer("Tick");
  tick.SetEnabled(false);
  tick.SetIntervalMs(50);
  tick.onTimer = [&](Component&) {
    events.push_back("tick");
    Get<Button>("OuterButton").SetText(u"4");
    tick.SetEnabled(false);
  };
  form->onDeviceChange = [&](DeviceChangeKind) {
    events.push_back("device");
    Get<ListBox>("List").AddRow(u"neu");
  };
  Get<Button>("InnerButton").onClick = [&](Component&) {
    events.push_back("asked");
    tick.SetEnabled(true);  // due only once the form is open
    app.MessageDlg(u"Weiter?", DialogType::kConfirmation, DialogButtons::kYesNo);
    events.push_back("answered");
  };
  Lines captionWhileOpen;
  Lines rowsWhileOpen;
  // The step and the answer are registered before the click, because the click opens the dialog
  // and does not return until the dialog is answered.
  driver->WhileNextDialogIsOpen([&] {
    driver->LetTimePass(400);
    captionWhileOpen = driver->TextLines("OuterButton");
    driver->DeviceArrives();
    driver->LetDueTimersRun();
    rowsWhileOpen = driver->Rows("List");
  });
  driver->AnswerNextDialog(ModalResult::kYes);
  driver->Click("InnerButton");
  driver->LetDueTimersRun();
  // answered comes last, so the tick and the device change ran inside MessageDlg, not after it
  // returned.
  EXPECT_EQ(events, (std::vector<std::string>{"asked", "tick", "device", "answered"}));
  EXPECT_EQ(captionWhileOpen, Lines{u"4"}) << "the window shows the tick's change at once";
  EXPECT_EQ(rowsWhileOpen, Lines{u"neu"});
  EXPECT_EQ(driver->DialogTexts(), Lines{u"Bestätigen: Weiter?"});
}

// Every registered driver runs every case above, and each instance is named after its driver.
INSTANTIATE_TEST_SUITE_P(Backends, BackendContract,
                         ::testing::ValuesIn(kelvo::testing::RegisteredDrivers()),
                         kelvo::testing::DriverName());

// ---- editing in the platform's own fields ----

class FieldContract {
 protected:
  // The Hidden group box is shown before the form is, so Name can take the focus in every field
  // test.
  explicit FieldContract(const BackendCase& backend) : driver(backend.make()) {
    form->Get<GroupBox>("Hidden").SetVisible(true);
    form->Show();
  }

  // The order of these members matters. driver is set in the initializer list, app and form are
  // then built from it in declaration order, and the edit reference is bound only once form
  // exists.
  std::unique_ptr<WindowDriver> driver;
  Application app{driver->GetBackend(), driver->GetClock()};
  std::unique_ptr<Form> form = std::make_unique<Form>(app, testing::kTestDesign);
  Edit& edit = form->Get<Edit>("Name");  // "Alias", at most five characters
};

struct KeyStroke {
  EditingKey key;
  bool shift = false;
};

// One editing session in "Name": the program's text, how the user gets in,
// the editing keys, then what is typed, and the text the field and the
// model then hold.
struct EditingCase {
  const char* name;
  std::u16string start;
  int clickAt;  // -1: the focus comes by Tab (all selected); else the caret's place
  std::vector<KeyStroke> keys;
  std::u16string typed;
  std::u16string expected;
};

class EditingContract : public FieldContract,
                        public ::testing::TestWithParam<std::tuple<BackendCase, EditingCase>> {
 protected:
  // GetParam is static in googletest's parameter interface, so it can supply the driver while
  // FieldContract, the first base, is still being built.
  EditingContract() : FieldContract(std::get<0>(GetParam())) {}
};

TEST_P(EditingContract, TheModelHoldsWhatTheFieldShows) {
  const EditingCase& c = std::get<1>(GetParam());
  edit.SetText(c.start);
  if (c.clickAt < 0) {
    ASSERT_TRUE(form->SetFocus(form->Get<Button>("OuterButton")));
    // The focus starts on OuterButton, and Tab is pressed until the window reports Name. The limit
    // of eight presses ends the loop, so the assertion fails if Name is never reached. Entering by
    // Tab selects the whole text.
    for (int i = 0; i < 8 && driver->Focused() != "Name"; ++i) driver->PressTab(false);
    ASSERT_EQ(driver->Focused(), "Name");
  } else {
    driver->ClickInto("Name", static_cast<std::size_t>(c.clickAt));
  }
  // Editing keys come first, then the typed text, and both the window and the model must end up
  // holding expected.
  for (const KeyStroke& stroke : c.keys) driver->PressKey(stroke.key, stroke.shift);
  driver->Type(c.typed);
  EXPECT_EQ(driver->TextLines("Name"), Lines{c.expected});
  EXPECT_EQ(edit.Text(), c.expected);
}

using K = EditingKey;
// Name takes at most five characters. Two traced rows: in "Axxas", a click at 1 and two
// Shift+Right select "xx", which "li" replaces. "Alias-Box" has nine characters, so with the caret
// at 9, Backspace gives "Alias-Bo" and the x is refused because the text is still above the limit.
const EditingCase kEditingCases[] = {
    {"ClickIntoTheMiddleThenBackspace", u"Alias", 2, {}, u"\b", u"Aias"},
    {"BackspaceAtTheStartDoesNothing", u"Alias", 0, {}, u"\b", u"Alias"},
    {"BackspaceAtTheEnd", u"Aliass", 6, {}, u"\b", u"Alias"},
    {"DeleteAtTheStart", u"xAlias", 0, {{K::kDelete}}, u"", u"Alias"},
    {"DeleteAtTheEndDoesNothing", u"Alias", 5, {{K::kDelete}}, u"", u"Alias"},
    {"TypingAtTheClickedPlace", u"Alis", 3, {}, u"a", u"Alias"},
    {"HomeThenTyping", u"lias", 4, {{K::kHome}}, u"A", u"Alias"},
    {"EndThenTyping", u"Alia", 0, {{K::kEnd}}, u"s", u"Alias"},
    {"ArrowsThenTyping", u"Alas", 4, {{K::kLeft}, {K::kLeft}, {K::kLeft}, {K::kRight}}, u"i",
     u"Alias"},
    {"ShiftArrowsSelectAndTypingReplacesTheSelection", u"Axxas", 1,
     {{K::kRight, true}, {K::kRight, true}}, u"li", u"Alias"},
    {"ShiftHomeSelectsAndBackspaceDeletesTheSelection", u"xxAlias", 2, {{K::kHome, true}},
     u"\b", u"Alias"},
    {"ShiftLeftSelectsAndDeleteDeletesTheSelection", u"Alxxias", 4,
     {{K::kLeft, true}, {K::kLeft, true}, {K::kDelete}}, u"", u"Alias"},
    {"TabSelectsAllAndTypingReplacesIt", u"Alias", -1, {}, u"ab", u"ab"},
    {"TabSelectsAllAndBackspaceEmptiesIt", u"Alias", -1, {}, u"\b", u""},
    {"AtTheLimitTypingInTheMiddleIsRefused", u"Alias", 2, {}, u"x", u"Alias"},
    {"TypingInTheMiddleStopsAtTheLimit", u"Als", 2, {}, u"iaxy", u"Alias"},
    {"ALongerProgramTextIsNotCutAndTakesNoMore", u"Alias-Box", 9, {}, u"\bx", u"Alias-Bo"},
    {"ALongerProgramTextKeepsTheCaretWhileItShrinks", u"Alias-Box", 5, {}, u"\b\b",
     u"Ali-Box"},
    {"ALongerProgramTextCanBeReplacedWhole", u"Alias-Box", -1, {}, u"Box", u"Box"},
    {"EnterInsertsNothing", u"Alias", 2, {}, u"\r", u"Alias"},
};

INSTANTIATE_TEST_SUITE_P(
    Backends, EditingContract,
    ::testing::Combine(::testing::ValuesIn(kelvo::testing::RegisteredDrivers()),
                       ::testing::ValuesIn(kEditingCases)),
    [](const auto& param) {
      // Instance names join the driver's name and the case name with an underscore, and googletest
      // accepts only letters, digits and underscores in them.
      return std::get<0>(param.param).name + "_" + std::get<1>(param.param).name;
    });

class FieldsContract : public FieldContract, public ::testing::TestWithParam<BackendCase> {
 protected:
  FieldsContract() : FieldContract(GetParam()) {}
};

TEST_P(FieldsContract, ClickingAfterTheProgramSelectedAllPlacesTheCaret) {
  ASSERT_TRUE(form->SetFocus(edit));  // the program's focus move selects the whole text
  EXPECT_EQ(driver->SelectedText("Name"), u"Alias");
  // The click must drop the selection the program made and leave the caret at 3, so Backspace
  // removes only the i.
  driver->ClickInto("Name", 3);
  EXPECT_EQ(driver->SelectedText("Name"), u"");
  driver->Type(u"\b");
  EXPECT_EQ(edit.Text(), u"Alas");
  EXPECT_EQ(driver->TextLines("Name"), Lines{u"Alas"});
}

TEST_P(FieldsContract, ADraggedSelectionIsReplacedByWhatIsTyped) {
  // Dragging from 1 to 4 focuses the field and selects characters 1 to 3. Dragging back from 4 to
  // 1 must select the same range.
  driver->DragOver("Name", 1, 4);
  EXPECT_EQ(driver->Focused(), "Name");
  EXPECT_EQ(driver->SelectedText("Name"), u"lia");
  driver->Type(u"LIA");
  EXPECT_EQ(edit.Text(), u"ALIAs");
  driver->DragOver("Name", 4, 1);  // dragged backwards
  EXPECT_EQ(driver->SelectedText("Name"), u"LIA");
  driver->PressKey(EditingKey::kDelete, false);
  EXPECT_EQ(edit.Text(), u"As");
  EXPECT_EQ(driver->TextLines("Name"), Lines{u"As"});
}

TEST_P(FieldsContract, TheKeyPressSeesEachCharacterBeforeTheFieldAndMayChangeIt) {
  std::u16string seen;
  Lines shownWhenSeen;
  edit.onKeyPress = [&](Component&, char16_t& key) {
    seen += key;
    shownWhenSeen.push_back(driver->TextLines("Name").at(0));
    // Setting the key to 0 drops the character, and any other value is inserted in its place.
    // Traced: x is dropped, so the field still shows "ls" when A comes, then "Als" when y comes,
    // which goes in as Y, and "AYls" when Enter comes.
    if (key == u'x') key = 0;
    if (key == u'y') key = u'Y';
  };
  edit.SetText(u"ls");
  driver->ClickInto("Name", 0);
  driver->Type(u"xAy\r");
  EXPECT_EQ(seen, u"xAy\r");
  EXPECT_EQ(shownWhenSeen, (Lines{u"ls", u"ls", u"Als", u"AYls"}));
  EXPECT_EQ(driver->TextLines("Name"), Lines{u"AYls"});
  EXPECT_EQ(edit.Text(), u"AYls");
}

TEST_P(FieldsContract, TheKeyPressSeesComposedCharactersToo) {
  std::u16string seen;
  Lines shownWhenSeen;
  edit.onKeyPress = [&](Component&, char16_t& key) {
    seen += key;
    shownWhenSeen.push_back(driver->TextLines("Name").at(0));
    if (key == u'ß') key = 0;
    if (key == u'é') key = u'É';
  };
  edit.SetText(u"ls");
  driver->ClickInto("Name", 0);
  // Composed text takes the same path. ß is dropped, so "äls" is shown both when ß is seen and
  // when é is seen, and é goes in as É.
  driver->Compose(u"ä");
  driver->Compose(u"ß");
  driver->Compose(u"é");
  EXPECT_EQ(seen, u"äßé");
  EXPECT_EQ(shownWhenSeen, (Lines{u"ls", u"äls", u"äls"}));
  EXPECT_EQ(driver->TextLines("Name"), Lines{u"äÉls"});
  EXPECT_EQ(edit.Text(), u"äÉls");
}

TEST_P(FieldsContract, AProgramTextIsShownWholeAndNotReportedBack) {
  int reported = 0;
  edit.onKeyPress = [&](Component&, char16_t&) { ++reported; };
  // The caret is placed before SetText. The longer program text must be shown whole and must not
  // pass through onKeyPress, and it still blocks the typed ! because the text is above the limit.
  driver->ClickInto("Name", 5);
  edit.SetText(u"Langer Name");
  driver->LetDueTimersRun();
  EXPECT_EQ(driver->TextLines("Name"), Lines{u"Langer Name"});
  EXPECT_EQ(edit.Text(), u"Langer Name");
  driver->Type(u"!");
  EXPECT_EQ(edit.Text(), u"Langer Name") << "the user cannot type past the limit";
  EXPECT_EQ(reported, 1) << "the key press still sees the character";
}

TEST_P(FieldsContract, TheMemoEditsAtTheCaretAndKeepsTheProgramsLines) {
  Memo& memo = form->Get<Memo>("Log");
  memo.AppendLine(u"first");
  memo.AppendLine(u"second");
  driver->LetDueTimersRun();
  driver->ClickInto("Log", 5);  // after "first"
  // Traced from the caret after "first": ab gives "firstab", Enter starts a new line and c goes on
  // it. The first Backspace removes c, the second joins the two lines again, and d completes
  // "firstabd".
  driver->Type(u"ab\rc\b\bd");
  EXPECT_EQ(memo.Lines(), (Lines{u"firstabd", u"second"}));
  EXPECT_EQ(driver->MemoLines("Log"), memo.Lines());
  driver->PressKey(EditingKey::kEnd, false);
  // From the end of that line, Enter and "third" make a new line before "second", and a line the
  // program appends afterwards goes after all the user's lines.
  driver->Type(u"\rthird");
  EXPECT_EQ(memo.Lines(), (Lines{u"firstabd", u"third", u"second"}));
  memo.AppendLine(u"x");
  driver->LetDueTimersRun();
  EXPECT_EQ(driver->MemoLines("Log"), (Lines{u"firstabd", u"third", u"second", u"x"}));
}

INSTANTIATE_TEST_SUITE_P(Backends, FieldsContract,
                         ::testing::ValuesIn(kelvo::testing::RegisteredDrivers()),
                         kelvo::testing::DriverName());

}  // namespace
}  // namespace kelvo::toolkit::contract
