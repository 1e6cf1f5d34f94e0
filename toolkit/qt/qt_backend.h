#pragma once
// The toolkit's backend for the Linux desktop: the model's form in Qt
// widgets, on the thread that made the QApplication, over the native core.
// Nothing of Qt shows here, so that window mode can be wired without Qt's
// headers.
#include <functional>
#include <memory>
#include <optional>

#include "base/clock.h"
#include "toolkit/native_core.h"

namespace kelvo::toolkit::qt {

class QtBackend : public NativeCore {
 public:
  using NativeCore::NativeCore;

  // Watches `descriptor` for readability; each time, `takeChange` says what
  // changed (nullopt: nothing that concerns the window) and the form hears
  // of it as a device change. A negative descriptor is ignored.
  virtual void WatchDeviceChanges(int descriptor,
                                  std::function<std::optional<DeviceChangeKind>()> takeChange) = 0;
};

// A backend whose timers measure time on `clock`, the clock the application
// runs on; `clock` must outlive it. A QApplication must exist.
std::unique_ptr<QtBackend> MakeQtBackend(const Clock& clock);

}  // namespace kelvo::toolkit::qt
