// What only the Win32 windows themselves show of the main window, read with
// the system's own calls in this process: which window has the focus and is
// active, whether the main window takes input, and where a message form
// stands on the screen. The driver acts as the user; the checks ask the
// system, not the driver, so they hold for any program reading the windows.
#include <windows.h>

#include <cstdlib>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/drivers/win32_window_reading.h"
#include "tests/ui/window_fixture.h"
#include "toolkit/win32/window_names.h"

namespace kelvo::ui::testing {
namespace {

using kelvo::testing::win32_reading::ThreadWindows;
using toolkit::ModalResult;
namespace names = toolkit::win32;

// How far the centre of a centred window may stand from the screen's:
// halving an odd size rounds.
constexpr int kCentreSlackPx = 2;

// The Win32 driver alone out of the drivers linked into the program.
std::vector<DriverFactory> Win32Only() {
  std::vector<DriverFactory> win32;
  for (const DriverFactory& driver : kelvo::testing::RegisteredDrivers()) {
    if (driver.name == "Win32") win32.push_back(driver);
  }
  if (win32.empty()) throw std::logic_error("the Win32 driver is not linked into this program");
  return win32;
}

// The thread's one shown window of `className`; nullptr for none.
HWND ShownWindowOf(const wchar_t* className) {
  for (HWND window : ThreadWindows(className)) {
    if (IsWindowVisible(window)) return window;
  }
  return nullptr;
}

HWND MainWindow() { return ShownWindowOf(names::kFormWindowClass); }

POINT CentreOf(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// The whole screen the window is on.
RECT ScreenOf(HWND window) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
  return monitor.rcMonitor;
}

bool Near(POINT a, POINT b, int slack) {
  return std::abs(a.x - b.x) <= slack && std::abs(a.y - b.y) <= slack;
}

class NativeHintTest : public WindowTest {};

// A hint is only looked at: the user goes on typing into the control that
// had the focus, in the window that was active.
TEST_P(NativeHintTest, TheHintWindowTakesNeitherFocusNorActivation) {
  AddBoxes({u"A", u"B"});
  Open();
  driver->PickRow("ListBox1", 1);
  HWND main = MainWindow();
  ASSERT_NE(main, nullptr);
  HWND list = GetFocus();
  ASSERT_EQ(driver->Focused(), "ListBox1");
  ASSERT_EQ(GetActiveWindow(), main) << "the main window is active before the hint";

  driver->MovePointerTo("Button_Ein");
  driver->LetTimePass(static_cast<int>(app.HintPauseMs()));
  ASSERT_FALSE(driver->HintLines().empty()) << "the pointer rests on a control with a hint";
  HWND hint = ShownWindowOf(names::kHintWindowClass);
  ASSERT_NE(hint, nullptr);

  EXPECT_EQ(GetFocus(), list);
  EXPECT_EQ(driver->Focused(), "ListBox1");
  EXPECT_EQ(GetActiveWindow(), main);
  EXPECT_NE(GetForegroundWindow(), hint);
  EXPECT_NE(GetWindowLongPtrW(hint, GWL_EXSTYLE) & WS_EX_NOACTIVATE, 0)
      << "the system never makes the hint window active";
  // A click that lands on it all the same leaves the active window be.
  EXPECT_EQ(SendMessageW(hint, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(main),
                         MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)),
            MA_NOACTIVATE);
}

INSTANTIATE_TEST_SUITE_P(Drivers, NativeHintTest, ::testing::ValuesIn(Win32Only()),
                         ::kelvo::testing::DriverName());

// A message form the main window opens, and the answer that ends it.
struct OpenedForm {
  const char* menuItem;
  bool configShown;  // the menu item is shown only after the alias group was asked for
  ModalResult answer;
  const char16_t* title;
};

void PrintTo(const OpenedForm& opened, std::ostream* out) { *out << opened.menuItem; }

// What the system said while the form stood open.
struct WhileOpen {
  bool seen = false;
  bool mainEnabled = true;
  bool ownedByMain = false;
  bool formActive = false;
  RECT place{};
};

class NativeMessageFormTest : public WindowCaseTest<OpenedForm> {
 protected:
  // Opens the window with one box and moves it to the screen's top left
  // corner, so that a form centred on it would not be centred on the screen.
  HWND OpenAwayFromTheCentre() {
    AddBoxes({u"A"});
    Open();
    form->Config1.SetVisible(GetCase().configShown);
    driver->LetDueTimersRun();
    HWND main = MainWindow();
    if (main == nullptr) return nullptr;
    const RECT screen = ScreenOf(main);
    SetWindowPos(main, nullptr, screen.left, screen.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    driver->LetDueTimersRun();
    return main;
  }
  // Opens the form through its menu item and notes what the system says
  // of it and of the main window before it is answered.
  WhileOpen OpenAndAnswer(HWND main) {
    WhileOpen noted;
    driver->WhileNextDialogIsOpen([&noted, main] {
      HWND shown = ShownWindowOf(names::kMessageFormClass);
      if (shown == nullptr) return;
      noted.seen = true;
      noted.mainEnabled = IsWindowEnabled(main) != 0;
      noted.ownedByMain = GetWindow(shown, GW_OWNER) == main;
      noted.formActive = GetActiveWindow() == shown;
      GetWindowRect(shown, &noted.place);
    });
    driver->AnswerNextDialog(GetCase().answer);
    driver->ClickMenu(GetCase().menuItem);
    return noted;
  }
};

// The form is modal to the main window: no click reaches the main window
// while it is open, and the main window is active again once it is answered.
TEST_P(NativeMessageFormTest, TheMainWindowTakesNoInputWhileTheFormIsOpen) {
  HWND main = OpenAwayFromTheCentre();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(IsWindowEnabled(main));
  const WhileOpen noted = OpenAndAnswer(main);
  ASSERT_TRUE(noted.seen) << "the form was shown";
  ASSERT_EQ(driver->DialogTexts().size(), 1u);
  EXPECT_EQ(driver->DialogTexts()[0].substr(0, std::u16string(GetCase().title).size()),
            GetCase().title);
  EXPECT_FALSE(noted.mainEnabled);
  EXPECT_TRUE(noted.ownedByMain);
  EXPECT_TRUE(noted.formActive);
  EXPECT_EQ(ShownWindowOf(names::kMessageFormClass), nullptr) << "answered, the form is gone";
  EXPECT_TRUE(IsWindowEnabled(main));
  EXPECT_EQ(GetActiveWindow(), main);
}

// The help and the question stand in the middle of the screen, wherever
// the main window is.
TEST_P(NativeMessageFormTest, TheFormStandsAtTheCentreOfTheScreen) {
  HWND main = OpenAwayFromTheCentre();
  ASSERT_NE(main, nullptr);
  RECT mainPlace{};
  GetWindowRect(main, &mainPlace);
  const POINT screenCentre = CentreOf(ScreenOf(main));
  ASSERT_FALSE(Near(CentreOf(mainPlace), screenCentre, 50))
      << "the main window is away from the centre, so the two placements differ";
  const WhileOpen noted = OpenAndAnswer(main);
  ASSERT_TRUE(noted.seen) << "the form was shown";
  const POINT formCentre = CentreOf(noted.place);
  EXPECT_TRUE(Near(formCentre, screenCentre, kCentreSlackPx))
      << "the form's centre " << formCentre.x << "," << formCentre.y << ", the screen's "
      << screenCentre.x << "," << screenCentre.y;
}

INSTANTIATE_TEST_SUITE_P(
    Forms, NativeMessageFormTest,
    ::testing::Combine(::testing::ValuesIn(Win32Only()),
                       ::testing::Values(OpenedForm{"Help1", false, ModalResult::kOk,
                                                    u"Informationen: "},
                                         OpenedForm{"Config1", true, ModalResult::kNo,
                                                    u"Bestätigen: "})),
    DriverAndIndex());

}  // namespace
}  // namespace kelvo::ui::testing
