/*
 * Holds a menu item's caption, hint and visibility. The setters skip unchanged values; otherwise
 * they tell the backend, through the host, which aspect changed.
 */
#include "toolkit/menu_item.h"


namespace kelvo::toolkit {

MenuItem::MenuItem(ControlHost& host, ComponentId id, const MenuItemDesign& design)
    : Component(id, std::string(design.name)),
      host_(host),
      caption_(design.caption),
      hint_(design.hint),
      visible_(design.visible) {}

void MenuItem::SetCaption(std::u16string caption) {
  if (caption == caption_) return;
  caption_ = std::move(caption);
  Changed(Aspect::kText);
}

void MenuItem::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  Changed(Aspect::kVisible);
}

void MenuItem::Changed(Aspect aspect) { host_.HostBackend().MenuItemChanged(*this, aspect); }

}  // namespace kelvo::toolkit
