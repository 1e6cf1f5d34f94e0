#pragma once
// How a name finds its box among the listed ones. No device calls: the
// caller verifies the box on the device before acting on it.
#include <vector>

#include "service/box_control.h"

namespace kelvo::service {

// kName: the boxes whose valid, non-empty alias equals the text exactly;
// where none does, the box whose id does. One box: kNone and that box (a box
// no longer connected: kGone). Several: kAmbiguous and all of them. None:
// kNotFound. kId looks at ids only.
Outcome LookUpBox(const std::vector<BoxStatus>& boxes, const BoxRef& ref);

// Whether `box` carries `ref` by its alias (not by its id).
bool NamedByAlias(const BoxStatus& box, const BoxRef& ref);

}  // namespace kelvo::service
