#pragma once
// The toolkit's backend for Windows: the model's form in native Win32
// windows, at the display's dpi, on the calling thread.
#include <memory>

#include "base/clock.h"
#include "toolkit/backend.h"

namespace kelvo::toolkit::win32 {

// The seam, plus what window mode needs before the thread blocks.
class Win32Backend : public Backend {
 public:
  // Brings every native control up to date with the model and paints the
  // window at once. Lists and logs follow the model in one go once it is
  // done with an event; before a blocking wait inside a handler this shows
  // what the handler has done so far, for as long as the wait lasts.
  virtual void ShowPendingChanges() = 0;
};

// A backend whose event loop measures time on `clock`, the clock the
// application runs on; `clock` must outlive it.
std::unique_ptr<Win32Backend> MakeWin32Backend(const Clock& clock);

}  // namespace kelvo::toolkit::win32
