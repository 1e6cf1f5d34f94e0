#pragma once
// The form's menu bar of command items. The system has no hidden menu
// items: hiding one removes it, showing it inserts it again at its place
// among the items that are shown. Command ids follow the items' places in
// the design (window_names.h).
#include <vector>

#include "toolkit/backend.h"
#include "toolkit/form.h"
#include "toolkit/win32/win32_api.h"

namespace kelvo::toolkit::win32 {

class MenuBar {
 public:
  // Makes the menu with the items shown at start; none when the form has no
  // items.
  explicit MenuBar(const Form& form);

  // The menu for the form's window, which owns and destroys it; nullptr
  // when the form has no items.
  HMENU Menu() const { return menu_; }

  // Brings the menu in line with `item`'s `aspect` and redraws `window`'s
  // menu bar.
  void Apply(const MenuItem& item, Aspect aspect, HWND window);

  // The item a WM_COMMAND command id names; kNoComponent for none.
  ComponentId ItemFor(UINT command) const;

 private:
  // The item's place in the design; items_.size() for an unknown item.
  std::size_t PlaceOf(const MenuItem& item) const;
  bool InMenu(std::size_t place) const;
  void Insert(std::size_t place);
  static UINT CommandOf(std::size_t place);

  std::vector<const MenuItem*> items_;
  HMENU menu_ = nullptr;
};

}  // namespace kelvo::toolkit::win32
