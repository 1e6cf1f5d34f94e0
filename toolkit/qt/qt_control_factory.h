#pragma once
// The widget class for each control kind.
#include <memory>

#include "toolkit/qt/qt_control.h"

namespace kelvo::toolkit::qt {

// nullptr for a kind this backend does not show.
std::unique_ptr<QtControl> MakeQtControl(const Control& control, QtSite& site);

}  // namespace kelvo::toolkit::qt
