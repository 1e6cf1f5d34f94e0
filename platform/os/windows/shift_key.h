#pragma once
// The Shift key as the window's double-click handlers ask for it.

namespace kelvo {

// True while either Shift key is held down, as of the message being handled
// (GetKeyState), not as of this very instant.
bool IsShiftKeyDown();

}  // namespace kelvo
