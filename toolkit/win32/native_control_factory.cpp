/*
 * Builds the Win32 counterpart of a model control, chosen by the control's kind and bound to the
 * site that will host its window. The window itself is made later.
 */
#include "toolkit/win32/native_control_factory.h"

#include "toolkit/controls.h"
#include "toolkit/list_box.h"
#include "toolkit/text_controls.h"
#include "toolkit/win32/native_button.h"
#include "toolkit/win32/native_group_box.h"
#include "toolkit/win32/native_label.h"
#include "toolkit/win32/native_list_box.h"
#include "toolkit/win32/native_status_bar.h"
#include "toolkit/win32/native_text_entry.h"

namespace kelvo::toolkit::win32 {

std::unique_ptr<NativeControl> MakeNativeControl(const Control& control, ControlSite& site) {
  switch (control.Kind()) {
    case ControlKind::kGroupBox:
      return std::make_unique<NativeGroupBox>(control, site);
    case ControlKind::kButton:
      return std::make_unique<NativeButton>(control, site);
    case ControlKind::kListBox:
      // Kinds whose native class reads kind-specific settings get the model cast to its concrete
      // type. The cast to a reference throws std::bad_cast if Kind() and the control's dynamic
      // type disagree.
      return std::make_unique<NativeListBox>(dynamic_cast<const ListBox&>(control), site);
    case ControlKind::kEdit:
      return std::make_unique<NativeEdit>(dynamic_cast<const Edit&>(control), site);
    case ControlKind::kMemo:
      return std::make_unique<NativeMemo>(dynamic_cast<const Memo&>(control), site);
    case ControlKind::kLabel:
      return std::make_unique<NativeLabel>(dynamic_cast<const Label&>(control), site);
    case ControlKind::kStatusBar:
      return std::make_unique<NativeStatusBar>(dynamic_cast<const StatusBar&>(control), site);
  }
  // Reached only for a kind value that none of the cases match; the caller then gets no peer.
  return nullptr;
}

}  // namespace kelvo::toolkit::win32
