/*
 * Reads back what native windows of the calling thread show, through window messages and user32
 * calls: window text, class checks, a thread's top-level windows, a parent's descendants by id,
 * list box rows and selection, an edit field's selection, status bar panels and menu items.
 * Variable-length reads size a wide buffer one character past the reported length for the
 * terminating null, then trim it. Wide text is converted with FromWide before it is returned.
 */
#include "testing/drivers/win32_window_reading.h"

// The common controls need windows.h first.
#include <commctrl.h>

#include <algorithm>

#include "base/wide_text.h"

namespace kelvo::testing::win32_reading {
namespace {

// Passed to the enumeration callback as an LPARAM pointer, so it must live until EnumThreadWindows
// returns; found collects every match in enumeration order.
struct ClassSearch {
  const wchar_t* className;
  std::vector<HWND> found;
};

BOOL CALLBACK NoteIfOfClass(HWND window, LPARAM search) {
  auto* s = reinterpret_cast<ClassSearch*>(search);
  if (IsClass(window, s->className)) s->found.push_back(window);
  // Returning TRUE keeps the enumeration going, so every window of the thread is checked.
  return TRUE;
}

struct IdSearch {
  int id;
  HWND found;
};

BOOL CALLBACK StopAtId(HWND child, LPARAM search) {
  auto* s = reinterpret_cast<IdSearch*>(search);
  if (GetDlgCtrlID(child) != s->id) return TRUE;
  s->found = child;
  // Returning FALSE stops EnumChildWindows, so found holds the first matching descendant in
  // enumeration order.
  return FALSE;
}

// Clamps a negative message result such as LB_ERR to zero so it can size a buffer: -1 gives 0, 7
// gives 7.
std::size_t Count(LRESULT length) { return static_cast<std::size_t>(std::max<LRESULT>(length, 0)); }

}  // namespace

std::wstring WindowText(HWND window) {
  const int length = GetWindowTextLengthW(window);
  // The extra character holds the null GetWindowTextW writes: a length of 5 gives a 6-character
  // buffer, and a copy of 5 resizes it back to 5, dropping the terminator.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(window, text.data(), length + 1);
  text.resize(Count(copied));
  return text;
}

bool IsClass(HWND window, const wchar_t* className) {
  // A class name longer than 63 characters is truncated, so it never equals a longer className.
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return lstrcmpiW(name, className) == 0;
}

std::vector<HWND> ThreadWindows(const wchar_t* className) {
  ClassSearch search{className, {}};
  EnumThreadWindows(GetCurrentThreadId(), NoteIfOfClass, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND ChildWithId(HWND parent, int id) {
  IdSearch search{id, nullptr};
  EnumChildWindows(parent, StopAtId, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::vector<std::u16string> ListRows(HWND list) {
  std::vector<std::u16string> rows;
  const auto count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
    std::wstring row(Count(length) + 1, L'\0');
    const LRESULT copied =
        SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(row.data()));
    row.resize(Count(copied));
    rows.push_back(FromWide(row));
  }
  return rows;
}

int ListCurrentRow(HWND list) {
  // A multiple-selection list can have several rows selected, so its current row is the caret
  // (focus) index rather than the selection.
  const UINT ask = ListSelectsMany(list) ? LB_GETCARETINDEX : LB_GETCURSEL;
  return static_cast<int>(SendMessageW(list, ask, 0, 0));
}

std::vector<int> ListSelectedRows(HWND list) {
  if (!ListSelectsMany(list)) {
    const auto row = static_cast<int>(SendMessageW(list, LB_GETCURSEL, 0, 0));
    // LB_GETCURSEL returns LB_ERR (-1) when nothing is selected, which gives an empty vector.
    return row >= 0 ? std::vector<int>{row} : std::vector<int>{};
  }
  const LRESULT count = SendMessageW(list, LB_GETSELCOUNT, 0, 0);
  std::vector<int> rows(Count(count));
  if (!rows.empty()) {
    // Skipped when the count is zero or was LB_ERR clamped to zero, so no empty buffer is handed
    // over.
    SendMessageW(list, LB_GETSELITEMS, rows.size(), reinterpret_cast<LPARAM>(rows.data()));
  }
  return rows;
}

bool ListSelectsMany(HWND list) {
  return (GetWindowLongPtrW(list, GWL_STYLE) & (LBS_EXTENDEDSEL | LBS_MULTIPLESEL)) != 0;
}

std::u16string EditSelectedText(HWND edit) {
  DWORD start = 0;
  DWORD end = 0;
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  const std::wstring text = WindowText(edit);
  // start and end are character offsets: on "abcdefg" with start 2 and end 5 the result is "cde";
  // an empty or backward range, or one past the text read, gives "".
  if (start >= end || end > text.size()) return u"";
  return FromWide(text.substr(start, end - start));
}

std::vector<std::u16string> StatusPanels(HWND bar) {
  const auto parts = static_cast<int>(SendMessageW(bar, SB_GETPARTS, 0, 0));
  std::vector<std::u16string> texts;
  for (int i = 0; i < parts; ++i) {
    const LRESULT length = SendMessageW(bar, SB_GETTEXTLENGTHW, static_cast<WPARAM>(i), 0);
    // The low word of SB_GETTEXTLENGTHW's result is the text length; the high word carries drawing
    // flags.
    std::wstring text(static_cast<std::size_t>(LOWORD(length)) + 1, L'\0');
    SendMessageW(bar, SB_GETTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
    text.resize(LOWORD(length));
    texts.push_back(FromWide(text));
  }
  return texts;
}

bool MenuHolds(HMENU menu, UINT command) {
  // GetMenuState returns -1 as a UINT when no item has that command id.
  return GetMenuState(menu, command, MF_BYCOMMAND) != static_cast<UINT>(-1);
}

std::u16string MenuCaption(HMENU menu, UINT command) {
  wchar_t caption[256] = {};
  // Captions longer than 255 characters are truncated; the zeroed buffer gives "" when nothing is
  // copied.
  GetMenuStringW(menu, command, caption, 256, MF_BYCOMMAND);
  return FromWide(caption);
}

}  // namespace kelvo::testing::win32_reading
