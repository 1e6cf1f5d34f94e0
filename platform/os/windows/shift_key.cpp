/*
 * Reads Shift through GetKeyState, whose negative result, the high bit set, means the key is down.
 */
#include "platform/os/windows/shift_key.h"

#include <windows.h>

namespace kelvo {

bool IsShiftKeyDown() { return GetKeyState(VK_SHIFT) < 0; }

}  // namespace kelvo
