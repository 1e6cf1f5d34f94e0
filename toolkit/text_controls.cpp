#include "toolkit/text_controls.h"

namespace kelvo::toolkit {
namespace {

bool Printable(char16_t c) { return c >= 0x20; }

}  // namespace

Edit::Edit(Form& form, ComponentId id, const ControlDesign& design, Control* parent, Font font)
    : Control(form, id, design, parent, std::move(font)), maxLength_(design.maxLength) {}

void Edit::SetAllSelected(bool allSelected) {
  if (allSelected == allSelected_) return;
  allSelected_ = allSelected;
  Changed(Aspect::kEditSelection);
}

void Edit::AfterTextChange() { SetAllSelected(false); }

void Edit::UserTypes(char16_t character) {
  char16_t key = character;
  if (onKeyPress) onKeyPress(*this, key);
  if (key == 0) return;
  std::u16string text = Text();
  if (key == kKeyBackspace) {
    if (allSelected_) {
      text.clear();
    } else if (!text.empty()) {
      text.pop_back();
    }
  } else if (Printable(key)) {
    if (allSelected_) text.clear();
    if (maxLength_ == 0 || static_cast<int>(text.size()) < maxLength_) text.push_back(key);
  } else {
    return;
  }
  SetAllSelected(false);
  SetText(std::move(text));
}

Memo::Memo(Form& form, ComponentId id, const ControlDesign& design, Control* parent, Font font)
    : Control(form, id, design, parent, std::move(font)),
      verticalScrollBar_(design.verticalScrollBar),
      wordWrap_(design.wordWrap),
      readOnly_(design.readOnly) {}

void Memo::AppendLine(std::u16string line) {
  lines_.push_back(std::move(line));
  Changed(Aspect::kLines);
}

void Memo::Clear() {
  if (lines_.empty()) return;
  lines_.clear();
  Changed(Aspect::kLines);
}

void Memo::UserTypes(char16_t character) {
  char16_t key = character;
  if (onKeyPress) onKeyPress(*this, key);
  if (key == 0 || readOnly_) return;
  if (key == kKeyEnter) {
    if (lines_.empty()) lines_.emplace_back();
    lines_.emplace_back();
  } else if (key == kKeyBackspace) {
    if (lines_.empty()) return;
    if (!lines_.back().empty()) {
      lines_.back().pop_back();
    } else if (lines_.size() > 1) {
      lines_.pop_back();
    } else {
      return;
    }
  } else if (Printable(key)) {
    if (lines_.empty()) lines_.emplace_back();
    lines_.back().push_back(key);
  } else {
    return;
  }
  Changed(Aspect::kLines);
}

}  // namespace kelvo::toolkit
