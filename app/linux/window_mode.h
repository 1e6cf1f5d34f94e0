#pragma once
// Window mode on Linux, on the toolkit backend the build picked.
#include <string>

#include "device/simple_io.h"

namespace kelvo {

// Shows the main window until it closes and returns the process exit code.
// Where no window can open, says so on stderr and returns kExitNoWindow.
int RunLinuxWindowMode(SimpleIo& io, const std::u16string& versionText);

}  // namespace kelvo
