/*
 * Implements Clock with GetTickCount64 and Win32's blocking Sleep.
 */
#include "os/windows/tick_clock.h"

#include <windows.h>

namespace kelvo {

std::uint64_t TickClock::NowMs() const { return GetTickCount64(); }

// The '::' calls Win32's Sleep, not this member.
void TickClock::Sleep(std::uint32_t ms) { ::Sleep(ms); }

}  // namespace kelvo
