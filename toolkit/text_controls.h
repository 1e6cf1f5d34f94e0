#pragma once
// The text-entry kinds: a one-line edit field and a multi-line memo. Both
// are the platform's own edit controls: the native field edits, the model
// holds the text the user left there (reported by the backend after each
// change) and the text the program set, and runs the key-press event on
// each typed character before the field takes it.
#include <string>
#include <vector>

#include "toolkit/control.h"

namespace kelvo::toolkit {

inline constexpr char16_t kKeyBackspace = 8;
inline constexpr char16_t kKeyEnter = 13;

class Edit final : public Control {
 public:
  Edit(ControlHost& host, ComponentId id, const ControlDesign& design, Control* parent, Font font);
  bool TabStop() const override { return true; }

  // The most characters the user can type, enforced by the native field
  // (0: no limit). The program's own SetText is not limited.
  int MaxLength() const { return maxLength_; }
  // Selects the whole text in the native field, so that typing replaces it.
  // The form does so when the focus enters the field other than by the
  // pointer.
  void SelectAll();

  // The key-press event of a typed character; it may change the character
  // or swallow it (0). Returns what the native field is to take.
  char16_t UserPressesKey(char16_t character);
  // The text the user left in the native field.
  void UserEdited(std::u16string text);

  KeyPressEvent onKeyPress;

 private:
  int maxLength_;
};

class Memo final : public Control {
 public:
  Memo(ControlHost& host, ComponentId id, const ControlDesign& design, Control* parent, Font font);
  bool TabStop() const override { return true; }

  const std::vector<std::u16string>& Lines() const { return lines_; }
  void AppendLine(std::u16string line);
  void Clear();

  bool VerticalScrollBar() const { return verticalScrollBar_; }
  bool WordWrap() const { return wordWrap_; }
  bool ReadOnly() const { return readOnly_; }

  // As for Edit.
  char16_t UserPressesKey(char16_t character);
  // The whole text the user left in the native memo; CR LF, CR or LF end a
  // line.
  void UserEdited(std::u16string_view text);

  KeyPressEvent onKeyPress;

 private:
  std::vector<std::u16string> lines_;
  bool verticalScrollBar_;
  bool wordWrap_;
  bool readOnly_;
};

// A memo's lines split from its native text: CR LF, a lone CR and a lone LF
// each end a line; an empty text has no line.
std::vector<std::u16string> SplitMemoText(std::u16string_view text);

}  // namespace kelvo::toolkit
