/*
 * Ties the Win32 toolkit backend and an Application to one TickClock and runs the UI's main
 * window, returning its exit code.
 */
#include "platform/os/windows/window_mode.h"

#include "platform/os/windows/tick_clock.h"
#include "platform/toolkit/application.h"
#include "platform/toolkit/win32/win32_backend.h"
#include "ui/main_window.h"

namespace kelvo {

int RunMainWindow(SimpleIo& io, const std::u16string& versionText) {
  // The clock is declared before backend and app, so it is destroyed after both of them.
  TickClock clock;
  const std::unique_ptr<toolkit::Backend> backend = toolkit::win32::MakeWin32Backend(clock);
  toolkit::Application app(*backend, clock);
  return ui::RunMainWindow(app, io, clock, versionText);
}

}  // namespace kelvo
