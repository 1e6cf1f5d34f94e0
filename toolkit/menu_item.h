#pragma once
// A command of the form's menu bar. Its hint is kept but shown nowhere.
#include <string>

#include "toolkit/backend.h"
#include "toolkit/component.h"
#include "toolkit/control_host.h"
#include "toolkit/form_design.h"

namespace kelvo::toolkit {

class MenuItem final : public Component {
 public:
  MenuItem(ControlHost& host, ComponentId id, const MenuItemDesign& design);

  const std::u16string& Caption() const { return caption_; }
  void SetCaption(std::u16string caption);
  const std::u16string& Hint() const { return hint_; }
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);

  NotifyEvent onClick;

 private:
  void Changed(Aspect aspect);

  ControlHost& host_;
  std::u16string caption_;
  std::u16string hint_;
  bool visible_;
};

}  // namespace kelvo::toolkit
