#pragma once
// Window mode on Windows: the main window, run until it is closed.
#include <string>

#include "device/simple_io.h"

namespace kelvo {

// Shows the main window in native windows and returns the process exit code
// when it closes (kExitWindowClosed).
int RunMainWindow(SimpleIo& io, const std::u16string& versionText);

}  // namespace kelvo
