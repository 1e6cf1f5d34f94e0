#pragma once
// Window mode on Windows: the main window, run until it is closed.
#include <string>

#include "device/simple_io.h"

namespace kelvo {

// Shows the main window and returns the process exit code when it closes.
// This build has no main window yet: it says so in a message box and
// returns 1 (kExitNoWindow).
int RunMainWindow(SimpleIo& io, const std::u16string& versionText);

}  // namespace kelvo
