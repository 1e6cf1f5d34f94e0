#include "toolkit/win32/native_text_entry.h"

#include <algorithm>

#include "toolkit/display_lines.h"

namespace kelvo::toolkit::win32 {
namespace {

constexpr wchar_t kLineBreak[] = L"\r\n";

std::wstring Joined(const std::vector<std::u16string>& lines, std::size_t from) {
  std::wstring text;
  for (std::size_t i = from; i < lines.size(); ++i) {
    if (i > from) text += kLineBreak;
    text += ToWide(lines[i]);
  }
  return text;
}

bool KeyDown(int key) { return GetKeyState(key) < 0; }

}  // namespace

std::optional<LRESULT> NativeTextEntry::OnMessage(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_CHAR:
      Site().Deliver(CharInput{Id(), static_cast<char16_t>(wParam)});
      return 0;
    case WM_KEYDOWN:
      // Delete, Shift+Delete (cut) and Shift+Insert (paste) edit natively.
      if (wParam == VK_DELETE || (wParam == VK_INSERT && KeyDown(VK_SHIFT))) return 0;
      return std::nullopt;
    case WM_PASTE:
    case WM_CUT:
    case WM_CLEAR:
    case WM_UNDO:
    case EM_UNDO:
    case WM_CONTEXTMENU:
      return 0;
    default:
      return std::nullopt;
  }
}

void NativeTextEntry::CaretToEnd() const {
  const LRESULT length = GetWindowTextLengthW(Window());
  Send(EM_SETSEL, static_cast<WPARAM>(length), length);
  Send(EM_SCROLLCARET);
}

NativeControl::WindowKind NativeEdit::Kind() const {
  return {L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
}

void NativeEdit::Fill() {
  if (edit_.MaxLength() > 0) Send(EM_LIMITTEXT, static_cast<WPARAM>(edit_.MaxLength()));
  ShowSelection();
}

void NativeEdit::Apply(Aspect aspect) {
  switch (aspect) {
    case Aspect::kText:
      NativeControl::Apply(aspect);
      ShowSelection();
      return;
    case Aspect::kEditSelection:
      ShowSelection();
      return;
    default:
      NativeControl::Apply(aspect);
  }
}

// The model types at the end, or over the whole text when it is selected.
void NativeEdit::ShowSelection() const {
  if (edit_.AllSelected()) {
    Send(EM_SETSEL, 0, -1);
  } else {
    CaretToEnd();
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
  Send(EM_LIMITTEXT, 0);  // the log has no length limit
  shown_.clear();
  SetWindowTextW(Window(), L"");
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

// Lines appended to what is shown are appended natively; any other change
// rewrites the text.
void NativeMemo::ShowLines() {
  const std::vector<std::u16string>& lines = memo_.Lines();
  const std::optional<std::size_t> firstNew = FirstAppended(shown_, lines);
  if (firstNew && !shown_.empty()) {
    if (*firstNew == lines.size()) return;
    const std::wstring added = kLineBreak + Joined(lines, *firstNew);
    CaretToEnd();
    Send(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(added.c_str()));
  } else {
    SetWindowTextW(Window(), Joined(lines, 0).c_str());
  }
  shown_ = lines;
  CaretToEnd();
}

}  // namespace kelvo::toolkit::win32
