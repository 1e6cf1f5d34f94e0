/*
 * Gives EditBuffer the behaviour of a native edit control. Take handles typed characters and Press
 * handles editing keys, and both report a change by comparing the text with a copy taken first.
 * Insert, EraseSelection and MoveTo do the shared work. StepBack and StepForward treat CR LF as
 * one unit, so the caret only ever stands on either side of a line break.
 */
#include "testing/headless/text_editing.h"

#include <algorithm>

namespace kelvo::toolkit::headless {
namespace {

// Take receives Backspace and Enter as characters, just as a field's key-press handler would pass
// them on.
constexpr char16_t kBackspace = 8;
constexpr char16_t kEnter = 13;

bool LineBreak(char16_t c) { return c == u'\r' || c == u'\n'; }

}  // namespace

std::u16string EditBuffer::SelectedText() const {
  // The span runs from the lower to the higher of caret and anchor, and is empty when they are
  // equal.
  return text.substr(SelectionStart(), SelectionEnd() - SelectionStart());
}

void EditBuffer::Reset(std::u16string newText) {
  text = std::move(newText);
  // Both ends sit after the last unit: "abc" gives caret = anchor = 3.
  caret = anchor = text.size();
}

void EditBuffer::SelectAll() {
  anchor = 0;
  caret = text.size();
}

// Clamped, so position 10 in "abc" becomes 3.
void EditBuffer::PlaceCaret(std::size_t position) { caret = anchor = std::min(position, text.size()); }

void EditBuffer::Select(std::size_t from, std::size_t to) {
  anchor = std::min(from, text.size());
  caret = std::min(to, text.size());
}

bool EditBuffer::Take(char16_t character, bool multiLine, std::size_t maxLength) {
  // The copy makes the result honest: Backspace at position 0, or a refused insert, returns false.
  const std::u16string before = text;
  if (character == kBackspace) {
    if (HasSelection()) {
      EraseSelection();
    } else if (caret > 0) {
      const std::size_t width = StepBack();
      text.erase(caret - width, width);
      // Width 2 after CR LF: "a\r\n" with the caret at 3 becomes "a" with the caret at 1.
      caret = anchor = caret - width;
    }
  } else if (character == kEnter) {
    if (multiLine) Insert(u"\r\n", maxLength);
  } else if (character >= 0x20) {
    Insert(std::u16string_view(&character, 1), maxLength);
  }
  return text != before;
}

bool EditBuffer::Press(EditKey key, bool shift) {
  switch (key) {
    case EditKey::kHome:
      MoveTo(LineStart(), shift);
      return false;
    case EditKey::kEnd:
      MoveTo(LineEnd(), shift);
      return false;
    case EditKey::kLeft:
      if (HasSelection() && !shift) {
        // Without Shift, an arrow collapses the selection to its edge instead of moving one unit
        // further.
        MoveTo(SelectionStart(), false);
      } else {
        // At caret 0, StepBack gives 0, so the caret stays where it is.
        MoveTo(caret - StepBack(), shift);
      }
      return false;
    case EditKey::kRight:
      if (HasSelection() && !shift) {
        MoveTo(SelectionEnd(), false);
      } else {
        MoveTo(caret + StepForward(), shift);
      }
      return false;
    case EditKey::kDelete: {
      const std::u16string before = text;
      if (HasSelection()) {
        EraseSelection();
      } else {
        // At the end, StepForward gives 0, so nothing is erased and the result is false.
        text.erase(caret, StepForward());
      }
      return text != before;
    }
  }
  return false;
}

void EditBuffer::Insert(std::u16string_view units, std::size_t maxLength) {
  // The length after the replacement: 10 units with 3 selected, plus 2 inserted, gives 9. With
  // maxLength 8 the insert is refused and the selection stays.
  const std::size_t after = text.size() - (SelectionEnd() - SelectionStart()) + units.size();
  if (maxLength != 0 && after > maxLength) return;
  EraseSelection();
  text.insert(caret, units);
  caret = anchor = caret + units.size();
}

void EditBuffer::EraseSelection() {
  const std::size_t start = SelectionStart();
  text.erase(start, SelectionEnd() - start);
  caret = anchor = start;
}

void EditBuffer::MoveTo(std::size_t position, bool shift) {
  caret = position;
  // With Shift the anchor stays, so the selection grows from where it began.
  if (!shift) anchor = caret;
}

// A line break of CR LF counts as one step, as the caret never stands
// between the two.
std::size_t EditBuffer::StepBack() const {
  if (caret == 0) return 0;
  return caret >= 2 && text.compare(caret - 2, 2, u"\r\n") == 0 ? 2 : 1;
}

std::size_t EditBuffer::StepForward() const {
  if (caret >= text.size()) return 0;
  // compare clips at the end, so a lone CR as the last unit is one step.
  return text.compare(caret, 2, u"\r\n") == 0 ? 2 : 1;
}

std::size_t EditBuffer::LineStart() const {
  std::size_t at = caret;
  while (at > 0 && !LineBreak(text[at - 1])) --at;
  return at;
}

std::size_t EditBuffer::LineEnd() const {
  std::size_t at = caret;
  while (at < text.size() && !LineBreak(text[at])) ++at;
  return at;
}

}  // namespace kelvo::toolkit::headless
