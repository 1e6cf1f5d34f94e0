/*
 * Implements the Edit and Memo models. Both route typed characters through their onKeyPress
 * handler, which may rewrite the character or set it to 0, and both store the text the native
 * field reports. The memo keeps its text as lines and signals kLines when the program changes
 * them.
 */
#include "toolkit/text_controls.h"

namespace kelvo::toolkit {
namespace {

char16_t RunKeyPress(const KeyPressEvent& onKeyPress, Component& sender, char16_t character) {
  char16_t key = character;
  // With no handler, the character passes unchanged.
  if (onKeyPress) onKeyPress(sender, key);
  return key;
}

}  // namespace

Edit::Edit(ControlHost& host, ComponentId id, const ControlDesign& design,
           Control* parent, Font font)
    : Control(host, id, design, parent, std::move(font)), maxLength_(design.maxLength) {}

void Edit::SelectAll() { Changed(Aspect::kEditSelection); }

char16_t Edit::UserPressesKey(char16_t character) {
  return RunKeyPress(onKeyPress, *this, character);
}

void Edit::UserEdited(std::u16string text) { StoreUserText(std::move(text)); }

Memo::Memo(ControlHost& host, ComponentId id, const ControlDesign& design,
           Control* parent, Font font)
    : Control(host, id, design, parent, std::move(font)),
      verticalScrollBar_(design.verticalScrollBar),
      wordWrap_(design.wordWrap),
      readOnly_(design.readOnly) {}

void Memo::AppendLine(std::u16string line) {
  lines_.push_back(std::move(line));
  Changed(Aspect::kLines);
}

void Memo::Clear() {
  // Clearing an already empty memo signals no change.
  if (lines_.empty()) return;
  lines_.clear();
  Changed(Aspect::kLines);
}

char16_t Memo::UserPressesKey(char16_t character) {
  return RunKeyPress(onKeyPress, *this, character);
}

// No Changed call here, so the user's own edit is not sent back to the widget.
void Memo::UserEdited(std::u16string_view text) { lines_ = SplitMemoText(text); }

std::vector<std::u16string> SplitMemoText(std::u16string_view text) {
  std::vector<std::u16string> lines;
  if (text.empty()) return lines;
  std::u16string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\r' || c == u'\n') {
      lines.push_back(std::move(line));
      line.clear();
      // CR LF ends one line, not two. u"a\r\nb\n" traces to "a", "b" and a final empty line.
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else {
      line.push_back(c);
    }
  }
  lines.push_back(std::move(line));
  return lines;
}

}  // namespace kelvo::toolkit
