#pragma once
// The editing that a platform's edit control does natively, for the
// headless backend: a text with a caret and a selection anchor, changed by
// typed characters and editing keys as a Windows edit control changes it.
#include <cstddef>
#include <string>

namespace kelvo::toolkit::headless {

enum class EditKey { kHome, kEnd, kLeft, kRight, kDelete };

struct EditBuffer {
  std::u16string text;
  std::size_t caret = 0;   // code units before the caret
  std::size_t anchor = 0;  // the selection's other end; == caret: none

  bool HasSelection() const { return caret != anchor; }
  std::size_t SelectionStart() const { return caret < anchor ? caret : anchor; }
  std::size_t SelectionEnd() const { return caret < anchor ? anchor : caret; }
  std::u16string SelectedText() const;

  // The program's new text: the caret stands at its end, nothing selected.
  void Reset(std::u16string newText);
  void SelectAll();
  // A click at `position` (clamped to the text), or a drag from `from` to `to`.
  void PlaceCaret(std::size_t position);
  void Select(std::size_t from, std::size_t to);

  // A character the field takes: a printable one replaces the selection or
  // goes in at the caret (refused when the text would pass `maxLength`,
  // 0 for none), Backspace deletes the selection or the unit before the
  // caret, Enter starts a new line where `multiLine` (CR LF) and does
  // nothing in a one-line field, other control characters do nothing.
  // Returns whether the text changed.
  bool Take(char16_t character, bool multiLine, std::size_t maxLength);
  // Home and End go to the start and end of the caret's line; the arrows
  // move by one unit (to the selection's edge when there is one); with
  // `shift`, the anchor stays. Delete removes the selection or the unit
  // after the caret. Returns whether the text changed.
  bool Press(EditKey key, bool shift);

 private:
  void Insert(std::u16string_view units, std::size_t maxLength);
  void EraseSelection();
  void MoveTo(std::size_t position, bool shift);
  std::size_t StepBack() const;
  std::size_t StepForward() const;
  std::size_t LineStart() const;
  std::size_t LineEnd() const;
};

}  // namespace kelvo::toolkit::headless
