#include "app/windows/window_mode.h"

#include "os/windows/tick_clock.h"
#include "toolkit/application.h"
#include "toolkit/win32/win32_backend.h"
#include "toolkit/win32/window_painting_clock.h"
#include "ui/main_window.h"

namespace kelvo {

int RunMainWindow(SimpleIo& io, const std::u16string& versionText) {
  TickClock systemClock;
  const std::unique_ptr<toolkit::win32::Win32Backend> backend =
      toolkit::win32::MakeWin32Backend(systemClock);
  toolkit::win32::WindowPaintingClock clock(systemClock, *backend);
  toolkit::Application app(*backend, clock);
  return ui::RunMainWindow(app, io, clock, versionText);
}

}  // namespace kelvo
