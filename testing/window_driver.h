#pragma once
// The one seam through which window tests act on a toolkit backend as the
// user and the system, and read back what its window shows. Each backend
// has one driver (headless on the virtual clock, Qt offscreen, Win32); the
// window's tests and the backend contract run against every driver linked
// into the test program. No toolkit-native type appears here, so a test
// program of any platform can implement it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "toolkit/backend.h"
#include "toolkit/geometry.h"

namespace kelvo::testing {

// The editing keys of an edit field or memo besides typed characters.
enum class EditingKey { kHome, kEnd, kLeft, kRight, kDelete };

// A memo's lines as they stood from `atMs` (on the driver's clock) on.
struct TimedLines {
  std::uint64_t atMs = 0;
  std::vector<std::u16string> lines;
};

class WindowDriver {
 public:
  virtual ~WindowDriver() = default;
  // The backend the model is built on, and the clock that application and
  // library wait on.
  virtual toolkit::Backend& GetBackend() = 0;
  virtual Clock& GetClock() = 0;
  // True when GetClock() is virtual: time passes only when a test lets it,
  // so tests can pin exact waits. False for a driver on real time.
  virtual bool VirtualTime() = 0;

  // ---- the user and the system ----
  virtual void Click(std::string_view control) = 0;
  virtual void ClickMenu(std::string_view item) = 0;
  virtual void PickRow(std::string_view list, int row) = 0;
  // An arrow key in the focused control: -1 up, +1 down.
  virtual void PressArrow(int delta) = 0;
  virtual void PressTab(bool backwards) = 0;
  // Types into the focused control (13: Enter, 8: Backspace).
  virtual void Type(std::u16string_view text) = 0;
  // Characters that an input method (a dead key, compose) commits to the
  // focused edit field or memo; typed, where the backend has none.
  virtual void Compose(std::u16string_view text) = 0;
  // A mouse click into an edit field or memo that puts the caret before
  // code unit `position` of its text.
  virtual void ClickInto(std::string_view field, std::size_t position) = 0;
  // A mouse click into an edit field or memo right of its whole text.
  virtual void ClickAfterText(std::string_view field) = 0;
  // A drag with the mouse over an edit field's text from the caret place
  // `from` to `to`, which selects that range.
  virtual void DragOver(std::string_view field, std::size_t from, std::size_t to) = 0;
  // An editing key in the focused edit field or memo, with or without Shift.
  virtual void PressKey(EditingKey key, bool shift) = 0;
  virtual void MovePointerTo(std::string_view control) = 0;
  virtual void MovePointerOffControls() = 0;
  virtual void DoubleClick(std::string_view control, bool shift) = 0;
  // The system's notice that a device arrived, went away or changed
  // otherwise.
  virtual void DeviceChange(toolkit::DeviceChangeKind kind) = 0;
  void DeviceArrives() { DeviceChange(toolkit::DeviceChangeKind::kArrived); }
  virtual void CloseWindow() = 0;
  // The next message form is answered with the button of `result`. A form
  // that no answer is waiting for is closed by its frame.
  virtual void AnswerNextDialog(toolkit::ModalResult result) = 0;
  // Lets pending timer ticks and hint changes that are due by now happen.
  virtual void LetDueTimersRun() = 0;
  // Lets `ms` of the clock pass, serving what falls due meanwhile.
  virtual void LetTimePass(int ms) = 0;
  // Runs `step` while the next message form is open, before it is
  // answered; only the clock and device changes act on the window then.
  virtual void WhileNextDialogIsOpen(std::function<void()> step) = 0;

  // ---- what the window shows ----
  virtual std::u16string WindowCaption() = 0;
  virtual toolkit::Size ClientSize() = 0;
  // The control's caption, or an edit field's text, whole.
  virtual std::u16string Text(std::string_view control) = 0;
  // The control's caption (or edit text) as its lines on screen.
  virtual std::vector<std::u16string> TextLines(std::string_view control) = 0;
  virtual toolkit::Rect Bounds(std::string_view control) = 0;
  virtual bool Showing(std::string_view control) = 0;
  virtual std::vector<std::u16string> Rows(std::string_view list) = 0;
  // -1 when no row is current.
  virtual int CurrentRow(std::string_view list) = 0;
  virtual std::vector<int> SelectedRows(std::string_view list) = 0;
  virtual bool MultipleSelection(std::string_view list) = 0;
  virtual std::vector<std::u16string> MemoLines(std::string_view memo) = 0;
  // Every state the memo's lines went through since the window was made,
  // newest last, each with the time it began.
  virtual std::vector<TimedLines> MemoHistory(std::string_view memo) = 0;
  // The selected part of an edit field's text, "" for none.
  virtual std::u16string SelectedText(std::string_view field) = 0;
  virtual std::vector<std::u16string> Panels(std::string_view bar) = 0;
  virtual bool MenuItemShowing(std::string_view item) = 0;
  virtual std::u16string MenuItemCaption(std::string_view item) = 0;
  // Whether MenuItemCaption reads a hidden item too. A native menu that
  // holds only the items that show has no caption of a hidden one.
  virtual bool ReadsHiddenMenuItems() = 0;
  // The focused control's name, "" for none.
  virtual std::string Focused() = 0;
  // The hint's lines, empty when no hint shows.
  virtual std::vector<std::u16string> HintLines() = 0;
  // Title and text ("title: text") of the message forms shown so far.
  virtual std::vector<std::u16string> DialogTexts() = 0;
  // The form's window is no longer shown.
  virtual bool WindowGone() = 0;
};

// One driver a test program can run its window tests on: the name its
// tests carry, whether it runs on virtual time (as its VirtualTime() says),
// and how to make a fresh one for each test.
struct DriverFactory {
  std::string name;
  bool virtualTime = false;
  std::function<std::unique_ptr<WindowDriver>()> make;
};

// A driver in a test's description is its name.
inline void PrintTo(const DriverFactory& driver, std::ostream* out) { *out << driver.name; }

// Every driver linked into this program, in the order they registered.
inline std::vector<DriverFactory>& RegisteredDrivers() {
  static std::vector<DriverFactory> drivers;
  return drivers;
}

// The registered drivers that run on virtual time: the ones tests that
// pin exact waits run on.
inline std::vector<DriverFactory> DriversOnVirtualTime() {
  std::vector<DriverFactory> virtualOnes;
  for (const DriverFactory& driver : RegisteredDrivers()) {
    if (driver.virtualTime) virtualOnes.push_back(driver);
  }
  return virtualOnes;
}

// A driver's source registers its factory by defining one of these at
// namespace scope; linking the source in adds the driver to every suite.
struct DriverRegistration {
  explicit DriverRegistration(DriverFactory factory) {
    RegisteredDrivers().push_back(std::move(factory));
  }
};

// The test-name part of a suite parameterised over drivers.
struct DriverName {
  template <class ParamInfo>
  std::string operator()(const ParamInfo& info) const {
    return info.param.name;
  }
};

}  // namespace kelvo::testing
