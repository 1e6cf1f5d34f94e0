/*
 * Registers a window class for this module from a spec, skipping the registration when the module
 * already has a class of that name. Callers can therefore call it before every window they make,
 * without tracking whether the class exists yet.
 */
#include "toolkit/win32/window_class.h"

namespace kelvo::toolkit::win32 {

void RegisterWindowClassOnce(const WindowClassSpec& spec) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof existing;
  if (GetClassInfoExW(instance, spec.name, &existing)) return;
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = spec.style;
  windowClass.lpfnWndProc = spec.procedure;
  windowClass.hInstance = instance;
  windowClass.hIcon = spec.icon;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = GetSysColorBrush(spec.backgroundColour);
  windowClass.lpszClassName = spec.name;
  RegisterClassExW(&windowClass);
}

}  // namespace kelvo::toolkit::win32
