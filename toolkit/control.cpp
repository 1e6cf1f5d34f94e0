/*
 * Keeps a control's own state and reports each change to the backend by aspect, but only after
 * Form has marked the control announced. Until then, changes such as a label fitting its text
 * count as initial state, which the backend reads at ControlCreated. Each setter returns at once
 * when the value is unchanged, so nothing is reported for an assignment that changes nothing.
 */
#include "toolkit/control.h"


namespace kelvo::toolkit {

Control::Control(ControlHost& host, ComponentId id, const ControlDesign& design, Control* parent,
                 Font font)
    : Component(id, std::string(design.name)),
      host_(host),
      kind_(design.kind),
      parent_(parent),
      bounds_(design.bounds),
      text_(design.text),
      hint_(design.hint),
      visible_(design.visible),
      tabOrder_(design.tabOrder),
      font_(std::move(font)),
      align_(design.align) {}

void Control::SetBounds(Rect bounds) {
  if (bounds == bounds_) return;
  bounds_ = bounds;
  Changed(Aspect::kBounds);
}

// Adds the left and top of every enclosing control to the control's own corner. For example, a
// control at (5,5) inside a group box at (10,20) yields (15,25).
Point Control::PositionInForm() const {
  Point p{bounds_.left, bounds_.top};
  for (const Control* up = parent_; up != nullptr; up = up->parent_) {
    p.x += up->bounds_.left;
    p.y += up->bounds_.top;
  }
  return p;
}

void Control::SetText(std::u16string text) {
  if (text == text_) return;
  text_ = std::move(text);
  // AfterTextChange runs first, so a self-sizing label's new bounds reach the backend as kBounds
  // before kText.
  AfterTextChange();
  Changed(Aspect::kText);
}

void Control::SetHint(std::u16string hint) {
  if (hint == hint_) return;
  hint_ = std::move(hint);
  Changed(Aspect::kHint);
}

std::u16string_view Control::EffectiveHint() const {
  for (const Control* c = this; c != nullptr; c = c->parent_) {
    if (!c->hint_.empty()) return c->hint_;
  }
  return {};
}

void Control::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  Changed(Aspect::kVisible);
  // The host is told after the flag is stored, because Form checks Showing() to take the focus off
  // a control that no longer shows.
  host_.ControlVisibilityChanged(*this);
}

bool Control::Showing() const {
  for (const Control* c = this; c != nullptr; c = c->parent_) {
    if (!c->visible_) return false;
  }
  return true;
}

void Control::Changed(Aspect aspect) {
  if (announced_) GetBackend().ControlChanged(*this, aspect);
}

Backend& Control::GetBackend() const { return host_.HostBackend(); }

}  // namespace kelvo::toolkit
