/*
 * Wraps the system EDIT control for single-line fields and for the multi-line memo. Each typed
 * character is offered to the model through the site, and only the character the model returns
 * reaches the control. EN_CHANGE reports the whole text unless changingByProgram_ marks the change
 * as the program's own. The memo defers line updates behind pending_ and uses shown_ to append new
 * lines at the end instead of rewriting all of the text.
 */
#include "toolkit/win32/native_text_entry.h"

#include <algorithm>

#include "toolkit/display_lines.h"

namespace kelvo::toolkit::win32 {
namespace {

constexpr wchar_t kLineBreak[] = L"\r\n";

std::wstring Joined(const std::vector<std::u16string>& lines, std::size_t from) {
  std::wstring text;
  for (std::size_t i = from; i < lines.size(); ++i) {
    // Lines are joined with CRLF, the break a multi-line EDIT shows, with no break after the last
    // line.
    if (i > from) text += kLineBreak;
    text += ToWide(lines[i]);
  }
  return text;
}

}  // namespace

std::optional<LRESULT> NativeTextEntry::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_CHAR) return std::nullopt;
  const auto typed = static_cast<char16_t>(wParam);
  const char16_t taken = Site().KeyPressInField(Id(), typed);
  // The key-press handler may close the form. Once the window is gone, nothing may be sent to it.
  if (Window() == nullptr) return 0;  // the handler closed the window
  // A returned 0 means the model swallowed the character. Any other value, possibly a different
  // character, is what the control receives.
  if (taken == 0) return 0;
  return CallNative(message, static_cast<WPARAM>(taken), lParam);
}

void NativeTextEntry::OnCommand(WORD code) {
  // Text set inside ChangeByProgram raises EN_CHANGE too; the flag keeps such changes from being
  // reported as the user's.
  if (code != EN_CHANGE || changingByProgram_) return;
  std::u16string text = NativeText();
  UserChanged(text);
  Site().Deliver(TextEditedInput{Id(), std::move(text)});
}

std::u16string NativeTextEntry::NativeText() const {
  const int length = GetWindowTextLengthW(Window());
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(Window(), text.data(), length + 1);
  // The buffer is cut to the count actually copied, which can be shorter than the length estimate,
  // or 0 on failure.
  text.resize(static_cast<std::size_t>(std::max(copied, 0)));
  return FromWide(text);
}

void NativeTextEntry::CaretToEnd() const {
  const LRESULT length = GetWindowTextLengthW(Window());
  // Start and end both equal the length, giving an empty selection after the last character.
  Send(EM_SETSEL, static_cast<WPARAM>(length), length);
  Send(EM_SCROLLCARET);
}

NativeControl::WindowKind NativeEdit::Kind() const {
  return {L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
}

void NativeEdit::Fill() {
  if (edit_.MaxLength() > 0) Send(EM_LIMITTEXT, static_cast<WPARAM>(edit_.MaxLength()));
}

void NativeEdit::Apply(Aspect aspect) {
  switch (aspect) {
    case Aspect::kText:
      ChangeByProgram([this] { NativeControl::Apply(Aspect::kText); });
      return;
    case Aspect::kEditSelection:
      // Selects the whole text: start 0, end -1.
      Send(EM_SETSEL, 0, -1);
      return;
    default:
      NativeControl::Apply(aspect);
  }
}

NativeControl::WindowKind NativeMemo::Kind() const {
  DWORD style = WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL;
  if (memo_.VerticalScrollBar()) style |= WS_VSCROLL;
  if (!memo_.WordWrap()) style |= ES_AUTOHSCROLL | WS_HSCROLL;
  if (memo_.ReadOnly()) style |= ES_READONLY;
  return {L"EDIT", style, WS_EX_CLIENTEDGE};
}

void NativeMemo::Fill() {
  // A limit of 0 raises the control's limit to the maximum it allows.
  Send(EM_LIMITTEXT, 0);  // the log has no length limit
  shown_.clear();
  ChangeByProgram([this] { SetWindowTextW(Window(), L""); });
  ShowLines();
}

void NativeMemo::Apply(Aspect aspect) {
  if (aspect == Aspect::kLines) {
    pending_ = true;
  } else {
    NativeControl::Apply(aspect);
  }
}

void NativeMemo::ShowPendingChanges() {
  if (!pending_) return;
  pending_ = false;
  ShowLines();
}

// Keeps shown_ matching the text the user now sees, so that the next ShowLines compares the model
// with the window's real contents.
void NativeMemo::UserChanged(const std::u16string& text) { shown_ = SplitMemoText(text); }

// Lines appended to what is shown are appended natively; any other change
// rewrites the text.
void NativeMemo::ShowLines() {
  const std::vector<std::u16string>& lines = memo_.Lines();
  const std::optional<std::size_t> firstNew = FirstAppended(shown_, lines);
  ChangeByProgram([&] {
    // Lines are appended only when something is already shown. With shown_ empty, the whole text
    // is rewritten.
    if (firstNew && !shown_.empty()) {
      // Nothing is new, so the text and the caret are left alone.
      if (*firstNew == lines.size()) return;
      // The leading break ends the last shown line. For example, with shown [a,b] and lines
      // [a,b,c,d], a firstNew of 2 appends "\r\nc\r\nd".
      const std::wstring added = kLineBreak + Joined(lines, *firstNew);
      // EM_REPLACESEL inserts at the selection, so the caret is moved to the end first.
      CaretToEnd();
      Send(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(added.c_str()));
    } else {
      SetWindowTextW(Window(), Joined(lines, 0).c_str());
    }
    CaretToEnd();
  });
  shown_ = lines;
}

}  // namespace kelvo::toolkit::win32
