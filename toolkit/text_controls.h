#pragma once
// The text-entry kinds: a one-line edit field and a multi-line memo. The
// model inserts what the user types, so that the key-press event sees each
// character first and every backend ends with the same text.
#include <string>
#include <vector>

#include "toolkit/control.h"

namespace kelvo::toolkit {

inline constexpr char16_t kKeyBackspace = 8;
inline constexpr char16_t kKeyEnter = 13;

class Edit final : public Control {
 public:
  Edit(Form& form, ComponentId id, const ControlDesign& design, Control* parent, Font font);
  bool TabStop() const override { return true; }

  // The most characters the user can type (0: no limit). The program's own
  // SetText is not limited.
  int MaxLength() const { return maxLength_; }
  // Whether the whole text is selected, so that typing replaces it. Entering
  // the field other than by the pointer selects it all.
  bool AllSelected() const { return allSelected_; }
  void SetAllSelected(bool allSelected);

  // A character the user typed: the key-press event sees it first and may
  // change or swallow it; then a printable character is inserted (within the
  // length limit), Backspace deletes, other control characters do nothing.
  void UserTypes(char16_t character);

  KeyPressEvent onKeyPress;

 protected:
  // The program's new text leaves nothing selected; the caret stands at
  // the end, where the model always types.
  void AfterTextChange() override;

 private:
  int maxLength_;
  bool allSelected_ = false;
};

class Memo final : public Control {
 public:
  Memo(Form& form, ComponentId id, const ControlDesign& design, Control* parent, Font font);
  bool TabStop() const override { return true; }

  const std::vector<std::u16string>& Lines() const { return lines_; }
  void AppendLine(std::u16string line);
  void Clear();

  bool VerticalScrollBar() const { return verticalScrollBar_; }
  bool WordWrap() const { return wordWrap_; }
  bool ReadOnly() const { return readOnly_; }

  // A character the user typed at the end of the text: Enter starts a new
  // line, Backspace deletes; nothing changes in a read-only memo.
  void UserTypes(char16_t character);

  KeyPressEvent onKeyPress;

 private:
  std::vector<std::u16string> lines_;
  bool verticalScrollBar_;
  bool wordWrap_;
  bool readOnly_;
};

}  // namespace kelvo::toolkit
