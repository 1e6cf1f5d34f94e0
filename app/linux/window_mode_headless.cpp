// A build without a screen backend has no window: window mode says how the
// program is used from the command line instead.
#include <cstdio>

#include "app/linux/window_mode.h"
#include "cli/exit_codes.h"

namespace kelvo {

int RunLinuxWindowMode(SimpleIo&, const std::u16string&) {
  std::fputs(
      "kelvousb-c: Das Hauptfenster gibt es unter Linux noch nicht. Aufruf: "
      "kelvousb-c ALIAS|ALL ein|aus|reset|status\n",
      stderr);
  return kExitNoWindow;
}

}  // namespace kelvo
