// The contract's driver for the headless backend: its own test interface.
#include "tests/toolkit/contract/backend_driver.h"
#include "testing/virtual_clock.h"
#include "toolkit/display_lines.h"
#include "toolkit/headless/headless_backend.h"

namespace kelvo::toolkit::contract {
namespace {

// Maps the contract's key to the headless one. kDelete, and any value outside the listed
// enumerators, reaches the return after the switch and becomes kDelete.
headless::EditKey HeadlessKey(EditingKey key) {
  switch (key) {
    case EditingKey::kHome:
      return headless::EditKey::kHome;
    case EditingKey::kEnd:
      return headless::EditKey::kEnd;
    case EditingKey::kLeft:
      return headless::EditKey::kLeft;
    case EditingKey::kRight:
      return headless::EditKey::kRight;
    case EditingKey::kDelete:
      break;
  }
  return headless::EditKey::kDelete;
}

// Every user action goes straight to the HeadlessBackend, and every query reads the record it
// keeps for the named control, menu item, hint or dialog.
class HeadlessDriver final : public BackendDriver {
 public:
  Backend& GetBackend() override { return screen_; }
  Clock& GetClock() override { return clock_; }

  void Click(std::string_view control) override { screen_.Click(control); }
  void ClickMenu(std::string_view item) override { screen_.ClickMenu(item); }
  void PickRow(std::string_view list, int row) override { screen_.PickRow(list, row); }
  void PressArrow(int delta) override { screen_.PressArrow(delta); }
  void PressTab(bool backwards) override { screen_.PressTab(backwards); }
  void Type(std::u16string_view text) override { screen_.Type(text); }
  // Composed text takes the same Type path as typed text, so each character reaches onKeyPress in
  // the same way.
  void Compose(std::u16string_view text) override { screen_.Type(text); }
  void ClickInto(std::string_view field, std::size_t position) override {
    screen_.ClickInto(field, position);
  }
  void DragOver(std::string_view field, std::size_t from, std::size_t to) override {
    screen_.DragOver(field, from, to);
  }
  void PressKey(EditingKey key, bool shift) override { screen_.PressKey(HeadlessKey(key), shift); }
  void MovePointerTo(std::string_view control) override { screen_.MovePointerTo(control); }
  void MovePointerOffControls() override { screen_.MovePointerOffControls(); }
  void DoubleClick(std::string_view control, bool shift) override {
    screen_.DoubleClick(control, ShiftState{shift, false, false});
  }
  void DeviceArrives() override { screen_.DeviceChange(DeviceChangeKind::kArrived); }
  void CloseWindow() override { screen_.CloseWindow(); }
  void AnswerNextDialog(ModalResult result) override { screen_.AnswerNextDialog(result); }
  // Advance(0) runs the timers that are already due without moving the virtual clock, while
  // LetTimePass moves the clock by ms.
  void LetDueTimersRun() override { screen_.Advance(0); }
  void LetTimePass(int ms) override { screen_.Advance(static_cast<std::uint64_t>(ms)); }
  void WhileNextDialogIsOpen(std::function<void()> step) override {
    // The step is moved into the callback so it outlives this call. The backend passes itself to
    // the callback, and the step does not need it.
    screen_.WhileNextDialogIsOpen([step = std::move(step)](headless::HeadlessBackend&) { step(); });
  }

  std::u16string WindowCaption() override { return screen_.Window().caption; }
  Size ClientSize() override { return screen_.Window().clientSize; }
  std::vector<std::u16string> TextLines(std::string_view control) override {
    // The stored text is split at its line ends, so "eins\r\nzwei" reads back as two lines.
    return SplitDisplayLines(screen_.Native(control).text);
  }
  Rect Bounds(std::string_view control) override { return screen_.Native(control).bounds; }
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
  std::u16string SelectedText(std::string_view field) override {
    return screen_.Native(field).editing.SelectedText();
  }
  std::vector<std::u16string> Panels(std::string_view bar) override {
    std::vector<std::u16string> texts;
    for (const StatusPanel& panel : screen_.Native(bar).panels) texts.push_back(panel.text);
    return texts;
  }
  bool MenuItemShowing(std::string_view item) override { return screen_.Menu(item).visible; }
  std::u16string MenuItemCaption(std::string_view item) override {
    return screen_.Menu(item).caption;
  }
  std::string Focused() override { return screen_.Focused(); }
  std::vector<std::u16string> HintLines() override {
    // Hint() is checked before use. With no hint showing, the result is empty, which is what the
    // hint test expects once the pointer leaves.
    return screen_.Hint() ? screen_.Hint()->lines : std::vector<std::u16string>{};
  }
  std::vector<std::u16string> DialogTexts() override {
    std::vector<std::u16string> texts;
    for (const auto& dialog : screen_.Dialogs()) {
      // Each dialog reads as its title, a colon and its text, the same shape the contract's
      // expected texts such as "Bestätigen: Weiter?" use.
      texts.push_back(dialog.form.title + u": " + dialog.form.text);
    }
    return texts;
  }
  bool WindowGone() override { return screen_.Window().closed; }

 private:
  // clock_ is declared before screen_, so it is built first and outlives the backend that is
  // constructed from it.
  VirtualClock clock_;
  headless::HeadlessBackend screen_{clock_};
};

}  // namespace

// Each call gives a new driver with its own clock and backend.
std::unique_ptr<BackendDriver> MakeHeadlessDriver() { return std::make_unique<HeadlessDriver>(); }

}  // namespace kelvo::toolkit::contract
