/*
 * Mirrors a list model, list_, in a native Win32 LISTBOX. Kind picks the window style from the
 * model's multi-select and sorted flags, and Fill and Apply copy rows, selection and current row
 * into the control with messages. OnMessage turns clicks and navigation keys into RowPickInput and
 * RowStepInput delivered to the site, so the model stays where rows and selection are decided and
 * the control only shows them.
 */
#include "platform/toolkit/win32/native_list_box.h"

#include <algorithm>

namespace kelvo::toolkit::win32 {

NativeControl::WindowKind NativeListBox::Kind() const {
  // LBS_EXTENDEDSEL is the style ShowsMultipleSelection later reads back to decide how selection
  // is shown.
  const DWORD selection = list_.MultiSelect() ? LBS_EXTENDEDSEL : 0;
  const DWORD order = list_.Sorted() ? LBS_SORT : 0;
  return {L"LISTBOX",
          WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | selection | order,
          WS_EX_CLIENTEDGE};
}

void NativeListBox::Fill() {
  // The font sets the row height; the design's height wins after it.
  if (list_.RowHeight() > 0) {
    // The height is scaled to device pixels and passed in lParam's low word.
    Send(LB_SETITEMHEIGHT, 0, MAKELPARAM(Site().Scale().ToDevice(list_.RowHeight()), 0));
  }
  ShowRows();
}

bool NativeListBox::ShowsMultipleSelection() const {
  // Reads the live window's style rather than the model, so it tells how the control was actually
  // created.
  return (GetWindowLongPtrW(Window(), GWL_STYLE) & (LBS_EXTENDEDSEL | LBS_MULTIPLESEL)) != 0;
}

void NativeListBox::Apply(Aspect aspect) {
  switch (aspect) {
    case Aspect::kRows:
      ShowRows();
      return;
    case Aspect::kCurrentRow:
      ShowCurrentRow();
      return;
    case Aspect::kSelection:
      // When the model's multi-select no longer matches the window's style, the window is
      // recreated with Kind's new style. The top row and the focus are saved first and restored
      // afterwards, because the new window does not carry them over.
      if (ShowsMultipleSelection() != list_.MultiSelect()) {
        const LRESULT topRow = Send(LB_GETTOPINDEX);
        const bool focused = GetFocus() == Window();
        Recreate();
        Send(LB_SETTOPINDEX, static_cast<WPARAM>(topRow));
        if (focused) SetFocus(Window());
      } else {
        ShowSelection();
      }
      return;
    default:
      NativeControl::Apply(aspect);
  }
}

// The model only appends rows or clears them all, so rows past the native
// count are new ones; fewer model rows mean the list was cleared.
void NativeListBox::ShowRows() {
  const auto& rows = list_.Rows();
  // LB_GETCOUNT returns a negative LB_ERR on failure; clamping it to 0 keeps the cast to size_t
  // from wrapping.
  auto shown = static_cast<std::size_t>(std::max<LRESULT>(Send(LB_GETCOUNT), 0));
  // With 5 rows shown and 2 in the model, the list was cleared, so everything is reset and both
  // are added. With 2 shown and 5 in the model, rows 2 to 4 are appended.
  if (shown > rows.size()) {
    Send(LB_RESETCONTENT);
    shown = 0;
  }
  for (std::size_t i = shown; i < rows.size(); ++i) {
    const std::wstring row = Wide(rows[i]);
    Send(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
  }
  ShowSelection();
}

void NativeListBox::ShowSelection() {
  if (!ShowsMultipleSelection()) {
    // In single selection the current row is the selection; a current row of -1 becomes
    // (WPARAM)-1, which clears it.
    Send(LB_SETCURSEL, static_cast<WPARAM>(list_.CurrentRow()));
    return;
  }
  for (int row = 0; row < list_.RowCount(); ++row) {
    // LB_SETSEL takes the flag in wParam and the row in lParam.
    Send(LB_SETSEL, list_.IsSelected(row) ? TRUE : FALSE, row);
  }
  ShowCurrentRow();
}

void NativeListBox::ShowCurrentRow() {
  if (!ShowsMultipleSelection()) {
    Send(LB_SETCURSEL, static_cast<WPARAM>(list_.CurrentRow()));
  } else if (list_.CurrentRow() >= 0) {
    // In multi-select the current row is the caret, not the selection; a negative row leaves the
    // caret where it is.
    Send(LB_SETCARETINDEX, static_cast<WPARAM>(list_.CurrentRow()), FALSE);
  }
}

std::optional<LRESULT> NativeListBox::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // Single and double presses both pick the row under the pointer and return a result rather
      // than nullopt.
      return PickRowAt(lParam);
    case WM_KEYDOWN:
      // Navigation keys become a step for the model to apply. Space is answered with 0 as well;
      // other keys return nullopt.
      if (const int step = StepFor(wParam); step != 0) {
        Site().Deliver(RowStepInput{Id(), step});
        return 0;
      }
      return wParam == VK_SPACE ? std::optional<LRESULT>(0) : std::nullopt;
    case WM_CHAR:
      // Typing a letter would jump to a row behind the model's back.
      return 0;
    default:
      return std::nullopt;
  }
}

std::optional<LRESULT> NativeListBox::PickRowAt(LPARAM position) {
  // LB_ITEMFROMPOINT packs the nearest row into the low word and a nonzero high word when the
  // point is outside the client area. The row is then also checked against the model's count
  // before it is delivered.
  const LRESULT hit = Send(LB_ITEMFROMPOINT, 0, position);
  const bool onRow = HIWORD(hit) == 0;
  const int row = static_cast<int>(LOWORD(hit));
  if (onRow && row < list_.RowCount()) Site().Deliver(RowPickInput{Id(), row});
  return 0;
}

int NativeListBox::StepFor(WPARAM key) const {
  // Home and End step by the row count, a step at least as long as the list; it is at least 1 so
  // the step is never 0.
  const int rows = std::max(list_.RowCount(), 1);
  RECT area{};
  GetClientRect(Window(), &area);
  const int rowHeight = std::max(static_cast<int>(Send(LB_GETITEMHEIGHT)), 1);
  // A page is the fully visible rows less one: a 200-pixel client area with 16-pixel rows gives 12
  // - 1 = 11, and never less than 1.
  const int page = std::max(static_cast<int>(area.bottom / rowHeight) - 1, 1);
  switch (key) {
    case VK_UP:
    case VK_LEFT:
      return -1;
    case VK_DOWN:
    case VK_RIGHT:
      return 1;
    case VK_PRIOR:
      return -page;
    case VK_NEXT:
      return page;
    case VK_HOME:
      return -rows;
    case VK_END:
      return rows;
    default:
      return 0;
  }
}

}  // namespace kelvo::toolkit::win32
