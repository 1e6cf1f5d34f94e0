#pragma once
// Start-up: counts the arguments and picks the mode. Exactly two arguments
// run the command line; any other number opens the window.
#include "app/platform_services.h"

namespace kelvo {

// Returns the process exit code: the command line's (10, 11, 12, 20), the
// window's (0), or 30 when the access library is missing or incomplete.
int RunProgram(PlatformServices& platform);

}  // namespace kelvo
