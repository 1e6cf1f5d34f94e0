#pragma once
// The backend's own window classes (form, hint, message form) and the link
// from each such window to the object that runs it.
#include "toolkit/win32/win32_api.h"

namespace kelvo::toolkit::win32 {

struct WindowClassSpec {
  const wchar_t* name;
  WNDPROC procedure;
  UINT style = 0;
  int backgroundColour = COLOR_BTNFACE;
  HICON icon = nullptr;
};

// Registers the class the first time it is asked for in this process.
void RegisterWindowClassOnce(const WindowClassSpec& spec);

// The object passed as the creation parameter of CreateWindowExW, kept with
// the window from WM_NCCREATE on; nullptr for messages before that.
template <class Owner>
Owner* OwnerOf(HWND window, UINT message, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* owner = static_cast<Owner*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
    return owner;
  }
  return reinterpret_cast<Owner*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// The window procedure of a class whose windows are run by an Owner: its
// Handle(window, message, wParam, lParam) gets every message from
// WM_NCCREATE on; the system's default handling gets those before. Once
// the window is gone (WM_NCDESTROY), the owner's OwnedWindow, reached by
// Owner::Own(), forgets it rather than destroy it a second time.
template <class Owner>
LRESULT CALLBACK WindowProcedureOf(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Owner* owner = OwnerOf<Owner>(window, message, lParam);
  if (owner == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_NCDESTROY && owner->Own().Get() == window) owner->Own().Forget();
  return owner->Handle(window, message, wParam, lParam);
}

}  // namespace kelvo::toolkit::win32
