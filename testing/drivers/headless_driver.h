/*
 * Implements the window driver interface over the headless backend. Every user action is passed on
 * to the matching backend call. Every reading comes from the backend's records: the window, a
 * named control's native state, or a menu item. Time is the virtual clock that the backend is
 * built on. LetDueTimersRun and LetTimePass call the backend's Advance with zero or the given
 * milliseconds instead of waiting for real time. Screen() and Time() hand tests the backend and
 * the clock themselves.
 */
#pragma once
// The window driver of the headless backend: its own test interface on the
// virtual clock. Tests that read what only the headless backend records
// (every text a control was given, when the window was painted) reach the
// backend itself through Screen().
#include <memory>

#include "testing/headless/headless_backend.h"
#include "testing/virtual_clock.h"
#include "testing/window_driver.h"

namespace kelvo::testing {

class HeadlessDriver final : public WindowDriver {
 public:
  toolkit::Backend& GetBackend() override { return screen_; }
  Clock& GetClock() override { return clock_; }
  // Tests can rely on virtual time here, because waits are made only through the backend's Advance
  // on clock_.
  bool VirtualTime() override { return true; }

  void Click(std::string_view control) override { screen_.Click(control); }
  void ClickMenu(std::string_view item) override { screen_.ClickMenu(item); }
  void PickRow(std::string_view list, int row) override { screen_.PickRow(list, row); }
  void PressArrow(int delta) override { screen_.PressArrow(delta); }
  void PressTab(bool backwards) override { screen_.PressTab(backwards); }
  void Type(std::u16string_view text) override { screen_.Type(text); }
  // Composed text goes to the same Type call as typed text, so on this backend an input method's
  // commit and typed keys reach the window alike.
  void Compose(std::u16string_view text) override { screen_.Type(text); }
  void ClickInto(std::string_view field, std::size_t position) override {
    screen_.ClickInto(field, position);
  }
  // Uses the backend's ClickInto without a position. The overload that takes a position serves
  // ClickInto above.
  void ClickAfterText(std::string_view field) override { screen_.ClickInto(field); }
  void DragOver(std::string_view field, std::size_t from, std::size_t to) override {
    screen_.DragOver(field, from, to);
  }
  void PressKey(EditingKey key, bool shift) override;
  void MovePointerTo(std::string_view control) override { screen_.MovePointerTo(control); }
  void MovePointerOffControls() override { screen_.MovePointerOffControls(); }
  void DoubleClick(std::string_view control, bool shift) override {
    screen_.DoubleClick(control, toolkit::ShiftState{shift});
  }
  void DeviceChange(toolkit::DeviceChangeKind kind) override { screen_.DeviceChange(kind); }
  void CloseWindow() override { screen_.CloseWindow(); }
  void AnswerNextDialog(toolkit::ModalResult result) override { screen_.AnswerNextDialog(result); }
  // Advancing by zero leaves the clock where it is, so whatever Advance runs happens at the
  // current time.
  void LetDueTimersRun() override { screen_.Advance(0); }
  // The cast to an unsigned count is only meaningful for zero or more milliseconds.
  void LetTimePass(int ms) override { screen_.Advance(static_cast<std::uint64_t>(ms)); }
  void WhileNextDialogIsOpen(std::function<void()> step) override;

  // Window readings (caption, client size, closed) all come from the single record that
  // screen_.Window() returns.
  std::u16string WindowCaption() override { return screen_.Window().caption; }
  toolkit::Size ClientSize() override { return screen_.Window().clientSize; }
  std::u16string Text(std::string_view control) override { return screen_.Native(control).text; }
  std::vector<std::u16string> TextLines(std::string_view control) override;
  toolkit::Rect Bounds(std::string_view control) override { return screen_.Native(control).bounds; }
  bool Showing(std::string_view control) override { return screen_.Showing(control); }
  std::vector<std::u16string> Rows(std::string_view list) override {
    return screen_.Native(list).rows;
  }
  int CurrentRow(std::string_view list) override { return screen_.Native(list).currentRow; }
  std::vector<int> SelectedRows(std::string_view list) override {
    return screen_.Native(list).selectedRows;
  }
  bool MultipleSelection(std::string_view list) override {
    return screen_.Native(list).multiSelect;
  }
  std::vector<std::u16string> MemoLines(std::string_view memo) override {
    return screen_.Native(memo).lines;
  }
  std::vector<TimedLines> MemoHistory(std::string_view memo) override;
  std::u16string SelectedText(std::string_view field) override {
    return screen_.Native(field).editing.SelectedText();
  }
  std::vector<std::u16string> Panels(std::string_view bar) override;
  bool MenuItemShowing(std::string_view item) override { return screen_.Menu(item).visible; }
  std::u16string MenuItemCaption(std::string_view item) override {
    return screen_.Menu(item).caption;
  }
  // MenuItemCaption reads the backend's record of the item whether or not it is visible, so a
  // hidden item's caption can still be read.
  bool ReadsHiddenMenuItems() override { return true; }
  std::string Focused() override { return screen_.Focused(); }
  std::vector<std::u16string> HintLines() override;
  std::vector<std::u16string> DialogTexts() override;
  bool WindowGone() override { return screen_.Window().closed; }

  // The backend and its clock, for what only they record.
  toolkit::headless::HeadlessBackend& Screen() { return screen_; }
  VirtualClock& Time() { return clock_; }

 private:
  VirtualClock clock_;
  // Declared after clock_ because members are initialised in declaration order, and the backend
  // must be given a clock that already exists.
  toolkit::headless::HeadlessBackend screen_{clock_};
};

}  // namespace kelvo::testing
