/*
 * Loads comctl32 at run time and keeps its subclassing functions in one file-wide table. Until
 * Initialise succeeds, each wrapper returns FALSE or falls back to DefWindowProcW.
 */
#include "toolkit/win32/common_controls.h"

namespace kelvo::toolkit::win32::comctl {
namespace {

using InitFn = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
using SetSubclassFn = BOOL(WINAPI*)(HWND, SUBCLASSPROC, UINT_PTR, DWORD_PTR);
using RemoveSubclassFn = BOOL(WINAPI*)(HWND, SUBCLASSPROC, UINT_PTR);
using DefSubclassFn = LRESULT(WINAPI*)(HWND, UINT, WPARAM, LPARAM);

// Filled only all at once, after every lookup succeeded, so its pointers are either all set or all
// null.
struct Functions {
  SetSubclassFn setSubclass = nullptr;
  RemoveSubclassFn removeSubclass = nullptr;
  DefSubclassFn defSubclass = nullptr;
};
Functions functions;

template <typename Fn>
Fn Find(HMODULE module, const char* name) {
  // GetProcAddress's generic function pointer is cast to the signature Fn; the result is null when
  // the name is absent.
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

bool Initialise() {
  // A set defSubclass means an earlier call succeeded, so repeated calls return at once.
  if (functions.defSubclass != nullptr) return true;
  HMODULE module = LoadLibraryW(L"comctl32.dll");
  if (module == nullptr) return false;
  const auto init = Find<InitFn>(module, "InitCommonControlsEx");
  Functions found{Find<SetSubclassFn>(module, "SetWindowSubclass"),
                  Find<RemoveSubclassFn>(module, "RemoveWindowSubclass"),
                  Find<DefSubclassFn>(module, "DefSubclassProc")};
  if (init == nullptr || found.setSubclass == nullptr || found.removeSubclass == nullptr ||
      found.defSubclass == nullptr) {
    return false;
  }
  INITCOMMONCONTROLSEX classes{};
  classes.dwSize = sizeof classes;
  // The bar classes include the status bar.
  classes.dwICC = ICC_BAR_CLASSES | ICC_STANDARD_CLASSES;
  init(&classes);
  // The table is filled only after the classes are registered, so a failure above leaves every
  // wrapper inert.
  functions = found;
  return true;
}

BOOL SetWindowSubclass(HWND window, SUBCLASSPROC procedure, UINT_PTR id, DWORD_PTR data) {
  return functions.setSubclass ? functions.setSubclass(window, procedure, id, data) : FALSE;
}

BOOL RemoveWindowSubclass(HWND window, SUBCLASSPROC procedure, UINT_PTR id) {
  return functions.removeSubclass ? functions.removeSubclass(window, procedure, id) : FALSE;
}

LRESULT DefSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Without comctl32 no control was subclassed: the window's own procedure.
  return functions.defSubclass ? functions.defSubclass(window, message, wParam, lParam)
                               : DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace kelvo::toolkit::win32::comctl
