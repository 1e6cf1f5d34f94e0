/*
 * Adapts the test driver interface to the toolkit's headless screen. Editing keys are translated
 * to headless edit keys, and texts, memo history, status panels, hints and dialogs are read back
 * from the screen's records. The driver is registered under "Headless" by a static registration
 * object.
 */
#include "testing/drivers/headless_driver.h"

#include "toolkit/display_lines.h"

namespace kelvo::testing {
namespace {

toolkit::headless::EditKey HeadlessKey(EditingKey key) {
  using toolkit::headless::EditKey;
  switch (key) {
    case EditingKey::kHome:
      return EditKey::kHome;
    case EditingKey::kEnd:
      return EditKey::kEnd;
    case EditingKey::kLeft:
      return EditKey::kLeft;
    case EditingKey::kRight:
      return EditKey::kRight;
    case EditingKey::kDelete:
      break;
  }
  // kDelete, and any value outside the listed cases, ends here as the delete key.
  return EditKey::kDelete;
}

const DriverRegistration kHeadless{
    {"Headless", true, [] { return std::make_unique<HeadlessDriver>(); }}};

}  // namespace

void HeadlessDriver::PressKey(EditingKey key, bool shift) {
  screen_.PressKey(HeadlessKey(key), shift);
}

void HeadlessDriver::WhileNextDialogIsOpen(std::function<void()> step) {
  // The step is moved into the callback, which ignores the backend it is handed.
  screen_.WhileNextDialogIsOpen(
      [step = std::move(step)](toolkit::headless::HeadlessBackend&) { step(); });
}

std::vector<std::u16string> HeadlessDriver::TextLines(std::string_view control) {
  return toolkit::SplitDisplayLines(screen_.Native(control).text);
}

std::vector<TimedLines> HeadlessDriver::MemoHistory(std::string_view memo) {
  std::vector<TimedLines> history;
  // Each snapshot keeps its time stamp, so a test can see when each set of memo lines was shown.
  for (const auto& snapshot : screen_.Native(memo).linesHistory) {
    history.push_back({snapshot.atMs, snapshot.lines});
  }
  return history;
}

std::vector<std::u16string> HeadlessDriver::Panels(std::string_view bar) {
  std::vector<std::u16string> texts;
  for (const toolkit::StatusPanel& panel : screen_.Native(bar).panels) texts.push_back(panel.text);
  return texts;
}

std::vector<std::u16string> HeadlessDriver::HintLines() {
  // When no hint is open, the result is an empty list.
  return screen_.Hint() ? screen_.Hint()->lines : std::vector<std::u16string>{};
}

std::vector<std::u16string> HeadlessDriver::DialogTexts() {
  std::vector<std::u16string> texts;
  for (const auto& dialog : screen_.Dialogs()) {
    // Each dialog is given as its title and text, joined by ": ".
    texts.push_back(dialog.form.title + u": " + dialog.form.text);
  }
  return texts;
}

}  // namespace kelvo::testing
