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

}  // namespace kelvo::toolkit::win32
