#pragma once
// What a control's widget needs from the backend that holds it.
#include <QFont>
#include <QWidget>

#include "toolkit/control.h"
#include "toolkit/input_event.h"

namespace kelvo::toolkit::qt {

class QtSite {
 public:
  // The widget a control's widget is placed in: its parent control's, or the
  // form's client area.
  virtual QWidget* ContainerOf(const Control& control) const = 0;
  virtual QFont FontFor(const Font& font) const = 0;
  // Hands an input event to the model and brings the widgets up to date.
  virtual void Deliver(const InputEvent& event) = 0;
  // The same once the native handler that reports it has returned: for
  // commands that may open a modal form or wait, so that the widget (or the
  // accessibility bus's caller) is not held up meanwhile.
  virtual void DeliverLater(const InputEvent& event) = 0;
  // A character typed into an edit field or memo, before the field takes
  // it; returns what the field is to take (0: none).
  virtual char16_t KeyPressInField(ComponentId field, char16_t character) = 0;
  // The pointer moved somewhere over the window: the model hears of the
  // control now under it, by the model's own hit test.
  virtual void PointerMoved() = 0;

 protected:
  ~QtSite() = default;
};

}  // namespace kelvo::toolkit::qt
