#pragma once
// The few functions of comctl32 the backend uses. The library is loaded when
// the first window opens, not imported: an import would load it on every
// start, also for command-line runs that never show a window. The
// manifest's activation context still picks version 6.
#include "toolkit/win32/win32_api.h"

namespace kelvo::toolkit::win32::comctl {

// Loads comctl32 and registers the status bar and standard classes. Returns
// false when the library or one of its functions is missing.
bool Initialise();

// As the system functions of the same names; without comctl32 they
// subclass nothing.
BOOL SetWindowSubclass(HWND window, SUBCLASSPROC procedure, UINT_PTR id, DWORD_PTR data);
BOOL RemoveWindowSubclass(HWND window, SUBCLASSPROC procedure, UINT_PTR id);
LRESULT DefSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace kelvo::toolkit::win32::comctl
