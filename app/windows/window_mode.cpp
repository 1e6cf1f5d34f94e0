/*
 * Runs the main window on the Win32 backend with a TickClock. The app and backend are destroyed
 * before the clock they were given, in reverse order of declaration.
 */
#include "app/windows/window_mode.h"

#include "cli/exit_codes.h"
#include "os/windows/tick_clock.h"
#include "toolkit/application.h"
#include "toolkit/win32/win32_backend.h"
#include "ui/main_window.h"

namespace kelvo {

int RunMainWindow(SimpleIo& io, const std::u16string& versionText) {
  TickClock clock;
  const std::unique_ptr<toolkit::Backend> backend = toolkit::win32::MakeWin32Backend(clock);
  toolkit::Application app(*backend, clock);
  ui::RunMainWindow(app, io, versionText);
  return kExitWindowClosed;
}

}  // namespace kelvo
