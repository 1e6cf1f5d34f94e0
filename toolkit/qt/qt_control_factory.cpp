/*
 * Builds the Qt widget wrapper for a model control by switching on its kind. Kinds whose wrapper
 * needs more than the base Control get the control cast to their own model class, so each kind
 * value must match the control's real class. Group boxes and buttons take the base control as it
 * is.
 */
#include "toolkit/qt/qt_control_factory.h"

#include "toolkit/qt/qt_list_box.h"
#include "toolkit/qt/qt_simple_controls.h"
#include "toolkit/qt/qt_status_bar.h"
#include "toolkit/qt/qt_text_entry.h"

namespace kelvo::toolkit::qt {

std::unique_ptr<QtControl> MakeQtControl(const Control& control, QtSite& site) {
  switch (control.Kind()) {
    case ControlKind::kGroupBox:
      return std::make_unique<QtGroupBox>(control, site);
    case ControlKind::kButton:
      return std::make_unique<QtButton>(control, site);
    case ControlKind::kLabel:
      return std::make_unique<QtLabel>(static_cast<const Label&>(control), site);
    case ControlKind::kListBox:
      return std::make_unique<QtListBox>(static_cast<const ListBox&>(control), site);
    case ControlKind::kEdit:
      return std::make_unique<QtEdit>(static_cast<const Edit&>(control), site);
    case ControlKind::kMemo:
      return std::make_unique<QtMemo>(static_cast<const Memo&>(control), site);
    case ControlKind::kStatusBar:
      return std::make_unique<QtStatusBar>(static_cast<const StatusBar&>(control), site);
  }
  return nullptr;
}

}  // namespace kelvo::toolkit::qt
