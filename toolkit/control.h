#pragma once
// A window control of the model: place, text, hint, visibility, font, tab
// order and the events every kind shares. Each change is announced to the
// backend by aspect.
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/backend.h"
#include "toolkit/component.h"
#include "toolkit/control_host.h"
#include "toolkit/font.h"
#include "toolkit/form_design.h"
#include "toolkit/geometry.h"

namespace kelvo::toolkit {

class Control : public Component {
 public:
  Control(ControlHost& host, ComponentId id, const ControlDesign& design,
          Control* parent, Font font);

  ControlKind Kind() const { return kind_; }
  ControlHost& Host() const { return host_; }
  // nullptr for a control placed directly on the form.
  Control* Parent() const { return parent_; }
  const std::vector<Control*>& Children() const { return children_; }

  const Rect& Bounds() const { return bounds_; }
  void SetBounds(Rect bounds);
  // The top-left corner in the form's client coordinates.
  Point PositionInForm() const;

  const std::u16string& Text() const { return text_; }
  void SetText(std::u16string text);

  const std::u16string& Hint() const { return hint_; }
  void SetHint(std::u16string hint);
  // The control's own hint, else that of its nearest enclosing control that
  // has one; empty when none has.
  std::u16string_view EffectiveHint() const;

  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  // Visible, and every enclosing control visible too.
  bool Showing() const;

  int TabOrder() const { return tabOrder_; }
  // Whether Tab and focus moves stop at this control.
  virtual bool TabStop() const { return false; }

  const Font& GetFont() const { return font_; }
  Align GetAlign() const { return align_; }

  NotifyEvent onClick;
  NotifyEvent onMouseEnter;
  NotifyEvent onMouseLeave;
  DoubleClickEvent onDoubleClick;

 protected:
  void Changed(Aspect aspect);
  Backend& GetBackend() const;
  // Runs after every change of the text, before the backend hears of it.
  virtual void AfterTextChange() {}
  // Takes the text the user left in a native field; the backend has it
  // already, so nothing is announced.
  void StoreUserText(std::u16string text) { text_ = std::move(text); }

 private:
  friend class Form;  // adds children and marks the control announced
  void AddChild(Control* child) { children_.push_back(child); }
  // Changes made before the backend knows the control are part of its
  // initial state and are not announced.
  void MarkAnnounced() { announced_ = true; }

  ControlHost& host_;
  ControlKind kind_;
  Control* parent_;
  std::vector<Control*> children_;
  Rect bounds_;
  std::u16string text_;
  std::u16string hint_;
  bool visible_;
  int tabOrder_;
  Font font_;
  Align align_;
  bool announced_ = false;
};

}  // namespace kelvo::toolkit
