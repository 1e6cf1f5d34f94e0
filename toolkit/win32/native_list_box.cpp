/*
 * Keeps a LISTBOX window in step with the list model. Changes to the rows, the current row or the
 * selection only set pending_. ShowPendingChanges then either updates the rows and selection in
 * place, or recreates the window when its selection style no longer matches the model, keeping the
 * scroll position and focus. shown_ records what the window holds, so rows added at the end are
 * appended rather than refilled. Clicks and movement keys become input for the model and are not
 * acted on natively.
 */
#include "toolkit/win32/native_list_box.h"

#include <algorithm>

#include "toolkit/display_lines.h"

namespace kelvo::toolkit::win32 {

// Never LBS_SORT: the rows stand in the model's order, which is what the
// row positions mean.
NativeControl::WindowKind NativeListBox::Kind() const {
  const DWORD selection = list_.MultiSelect() ? LBS_EXTENDEDSEL : 0;
  return {L"LISTBOX", WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | selection,
          WS_EX_CLIENTEDGE};
}

void NativeListBox::Fill() {
  // The font sets the row height; the design's height wins after it.
  if (list_.RowHeight() > 0) {
    // The model's height is in design units; ToDevice converts it to pixels and MAKELPARAM packs
    // it into the low word.
    Send(LB_SETITEMHEIGHT, 0, MAKELPARAM(Site().Scale().ToDevice(list_.RowHeight()), 0));
  }
  // Clearing shown_ keeps the window's previous contents from being taken as already shown.
  shown_.clear();
  ShowRows();
}

bool NativeListBox::ShowsMultipleSelection() const {
  return (GetWindowLongPtrW(Window(), GWL_STYLE) & (LBS_EXTENDEDSEL | LBS_MULTIPLESEL)) != 0;
}

void NativeListBox::Apply(Aspect aspect) {
  switch (aspect) {
    case Aspect::kRows:
    case Aspect::kCurrentRow:
    case Aspect::kSelection:
      pending_ = true;
      return;
    default:
      NativeControl::Apply(aspect);
  }
}

void NativeListBox::ShowPendingChanges() {
  if (!pending_) return;
  pending_ = false;
  // The selection style is unchanged, so the existing window can be updated in place.
  if (ShowsMultipleSelection() == list_.MultiSelect()) {
    ShowRows();
    return;
  }
  // The top row and focus are read before Recreate replaces the window, and are applied to the new
  // one afterwards.
  const LRESULT topRow = Send(LB_GETTOPINDEX);
  const bool focused = GetFocus() == Window();
  Recreate();
  Send(LB_SETTOPINDEX, static_cast<WPARAM>(topRow));
  if (focused) SetFocus(Window());
}

// Rows added behind the shown ones are appended; any other change refills
// the list.
void NativeListBox::ShowRows() {
  const std::vector<std::u16string>& rows = list_.Rows();
  const std::optional<std::size_t> firstNew = FirstAppended(shown_, rows);
  // There is no point to append from, so the list is emptied and every row is added from index 0.
  if (!firstNew) Send(LB_RESETCONTENT);
  for (std::size_t i = firstNew.value_or(0); i < rows.size(); ++i) {
    const std::wstring row = ToWide(rows[i]);
    Send(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
  }
  shown_ = rows;
  ShowSelection();
}

void NativeListBox::ShowSelection() {
  if (!ShowsMultipleSelection()) {
    // In single selection LB_SETCURSEL both selects the row and makes it current. A negative
    // current row, cast to WPARAM, clears the selection.
    Send(LB_SETCURSEL, static_cast<WPARAM>(list_.CurrentRow()));
    return;
  }
  for (int row = 0; row < list_.RowCount(); ++row) {
    // Every row's state is sent, so rows the model has deselected are cleared as well.
    Send(LB_SETSEL, list_.IsSelected(row) ? TRUE : FALSE, row);
  }
  ShowCurrentRow();
}

void NativeListBox::ShowCurrentRow() {
  if (!ShowsMultipleSelection()) {
    Send(LB_SETCURSEL, static_cast<WPARAM>(list_.CurrentRow()));
  } else if (list_.CurrentRow() >= 0) {
    // The caret marks the current row without touching the selection. A negative current row
    // leaves the caret where it is.
    Send(LB_SETCARETINDEX, static_cast<WPARAM>(list_.CurrentRow()), FALSE);
  }
}

std::optional<LRESULT> NativeListBox::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // The hit row goes to the model, which decides the selection. Returning 0 keeps the list box
      // from acting on the click itself.
      return PickRowAt(lParam);
    case WM_KEYDOWN:
      if (const int step = StepFor(wParam); step != 0) {
        Site().Deliver(RowStepInput{Id(), step});
        return 0;
      }
      // Space is swallowed so that it cannot change the selection natively. Other keys go on to
      // the system.
      return wParam == VK_SPACE ? std::optional<LRESULT>(0) : std::nullopt;
    case WM_CHAR:
      // Typing a letter would jump to a row behind the model's back.
      return 0;
    default:
      return std::nullopt;
  }
}

std::optional<LRESULT> NativeListBox::PickRowAt(LPARAM position) {
  const LRESULT hit = Send(LB_ITEMFROMPOINT, 0, position);
  // The high word of LB_ITEMFROMPOINT is nonzero when the point lies outside the client area. The
  // RowCount check ignores rows that the model does not have.
  const bool onRow = HIWORD(hit) == 0;
  const int row = static_cast<int>(LOWORD(hit));
  if (onRow && row < list_.RowCount()) Site().Deliver(RowPickInput{Id(), row});
  return 0;
}

int NativeListBox::StepFor(WPARAM key) const {
  const int rows = std::max(list_.RowCount(), 1);
  RECT area{};
  GetClientRect(Window(), &area);
  const int rowHeight = std::max(static_cast<int>(Send(LB_GETITEMHEIGHT)), 1);
  // The page step is the number of whole rows in view less one, and at least 1. For example, a
  // 200-pixel client area with 16-pixel rows gives 200/16 = 12, so a step of 11.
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
      // A step as large as the whole row count reaches at least the first or last row from any
      // current row.
      return -rows;
    case VK_END:
      return rows;
    default:
      return 0;
  }
}

}  // namespace kelvo::toolkit::win32
