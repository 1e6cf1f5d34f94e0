#pragma once
// The toolkit's backend for Windows: the model's form in native Win32
// windows, at the display's dpi, on the calling thread.
#include <memory>

#include "base/clock.h"
#include "toolkit/backend.h"

namespace kelvo::toolkit::win32 {

// A backend whose event loop measures time on `clock`, the clock the
// application runs on; `clock` must outlive it.
std::unique_ptr<Backend> MakeWin32Backend(const Clock& clock);

}  // namespace kelvo::toolkit::win32
