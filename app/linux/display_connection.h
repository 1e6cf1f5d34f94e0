#pragma once
// Whether a window can open at all. Qt ends the process when it finds no
// display, so window mode asks first.
#include <string>

namespace kelvo {

// Empty when a display can be opened (an X display by $DISPLAY, a Wayland
// compositor by $WAYLAND_DISPLAY, or a screenless Qt platform chosen by
// $QT_QPA_PLATFORM); else the line that says why not, naming the variables.
std::string WhyNoDisplay();

// The line after WhyNoDisplay's: where a machine without a display (a
// server) goes instead, the command line and its manual page.
inline constexpr const char* kCommandLineInstead = "kelvousb-c ALIAS on|off|reset|status (see: man kelvousb-c)";

}  // namespace kelvo
