#pragma once
// What a native control needs from the window it sits in: where to place
// itself, its font, the scale, and where to send the user's input.
#include "toolkit/control.h"
#include "toolkit/input_event.h"
#include "toolkit/win32/dpi_scale.h"
#include "toolkit/win32/win32_api.h"

namespace kelvo::toolkit::win32 {

class ControlSite {
 public:
  virtual ~ControlSite() = default;

  // The native window `control` is placed in: its parent control's, or the
  // form's for a control placed on the form.
  virtual HWND ContainerOf(const Control& control) const = 0;
  virtual const DpiScale& Scale() const = 0;
  virtual HFONT FontFor(const Font& font) = 0;
  // Passes one input event to the model.
  virtual void Deliver(const InputEvent& event) = 0;
  // A character typed into an edit field or memo, before the field takes
  // it; returns what the field is to take (0: none).
  virtual char16_t KeyPressInField(ComponentId field, char16_t character) = 0;
  // The pointer moved over, or left, one of the form's windows.
  virtual void PointerMoved() = 0;
  // A notification that a control sent to its parent, when that parent is a
  // control rather than the form. Returns what the form's handling returns.
  virtual LRESULT ForwardToForm(UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

}  // namespace kelvo::toolkit::win32
