#pragma once
// The main window's design: every control, menu item and timer of Form1
// with its place, texts, font, hint, tab order and start visibility.
#include "toolkit/form_design.h"

namespace kelvo::ui {

const toolkit::FormDesign& MainFormDesign();

}  // namespace kelvo::ui
