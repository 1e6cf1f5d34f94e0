#include "toolkit/menu_item.h"

#include "toolkit/application.h"
#include "toolkit/form.h"

namespace kelvo::toolkit {

MenuItem::MenuItem(Form& form, ComponentId id, const MenuItemDesign& design)
    : Component(id, std::string(design.name)),
      form_(form),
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

void MenuItem::Changed(Aspect aspect) { form_.App().GetBackend().MenuItemChanged(*this, aspect); }

}  // namespace kelvo::toolkit
