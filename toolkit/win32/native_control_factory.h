#pragma once
// One native control class per model control kind.
#include <memory>

#include "toolkit/control.h"
#include "toolkit/win32/control_site.h"
#include "toolkit/win32/native_control.h"

namespace kelvo::toolkit::win32 {

// The native counterpart of `control`, not yet created.
std::unique_ptr<NativeControl> MakeNativeControl(const Control& control, ControlSite& site);

}  // namespace kelvo::toolkit::win32
