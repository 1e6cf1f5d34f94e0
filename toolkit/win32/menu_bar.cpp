/*
 * Keeps every design item in items_, in design order, whether it is shown or not, and derives each
 * command id from the item's index there. The system menu holds only the shown items, so InMenu
 * asks the menu itself by command id, and Insert counts the shown items before an item to find its
 * position. Apply keeps the menu in step as items hide, show or change caption.
 */
#include "toolkit/win32/menu_bar.h"

#include "toolkit/win32/window_names.h"

namespace kelvo::toolkit::win32 {

MenuBar::MenuBar(const Form& form) {
  for (const auto& item : form.MenuItems()) items_.push_back(item.get());
  if (items_.empty()) return;
  menu_ = CreateMenu();
  for (std::size_t place = 0; place < items_.size(); ++place) {
    if (items_[place]->Visible()) Insert(place);
  }
}

UINT MenuBar::CommandOf(std::size_t place) { return kFirstMenuCommand + static_cast<UINT>(place); }

std::size_t MenuBar::PlaceOf(const MenuItem& item) const {
  for (std::size_t place = 0; place < items_.size(); ++place) {
    if (items_[place] == &item) return place;
  }
  return items_.size();
}

bool MenuBar::InMenu(std::size_t place) const {
  // GetMenuState returns -1 as a UINT when no item carries this command id, which means the item
  // is hidden.
  return GetMenuState(menu_, CommandOf(place), MF_BYCOMMAND) != static_cast<UINT>(-1);
}

void MenuBar::Insert(std::size_t place) {
  // The position counts only shown items. With items 0 to 3 and item 1 hidden, inserting item 3
  // counts items 0 and 2 and uses position 2.
  UINT position = 0;
  for (std::size_t before = 0; before < place; ++before) {
    if (InMenu(before)) ++position;
  }
  const std::wstring caption = ToWide(items_[place]->Caption());
  InsertMenuW(menu_, position, MF_BYPOSITION | MF_STRING, CommandOf(place), caption.c_str());
}

void MenuBar::Apply(const MenuItem& item, Aspect aspect, HWND window) {
  const std::size_t place = PlaceOf(item);
  // No menu, or an item that is not in the design, leaves everything untouched, including the
  // redraw.
  if (menu_ == nullptr || place == items_.size()) return;
  const bool present = InMenu(place);
  if (aspect == Aspect::kVisible) {
    if (item.Visible() && !present) Insert(place);
    if (!item.Visible() && present) RemoveMenu(menu_, CommandOf(place), MF_BYCOMMAND);
  } else if (aspect == Aspect::kText && present) {
    const std::wstring caption = ToWide(item.Caption());
    ModifyMenuW(menu_, CommandOf(place), MF_BYCOMMAND | MF_STRING, CommandOf(place),
                caption.c_str());
  }
  if (window != nullptr) DrawMenuBar(window);
}

ComponentId MenuBar::ItemFor(UINT command) const {
  if (command < kFirstMenuCommand) return kNoComponent;
  // The subtraction is safe because of the check above; ids past the last item give kNoComponent.
  const std::size_t place = command - kFirstMenuCommand;
  return place < items_.size() ? items_[place]->Id() : kNoComponent;
}

}  // namespace kelvo::toolkit::win32
