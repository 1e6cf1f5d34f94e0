#pragma once
// What a control or a menu item needs of the form that holds it, and no
// more: the backend that hears of each change, whether the window can be
// resized (a status bar's grip), and the word that a control was shown or
// hidden, so that the form can move its focus and pointer off a hidden one.
// The form implements it; the parts stay below the form that owns them.
#include "toolkit/backend.h"

namespace kelvo::toolkit {

class Control;

class ControlHost {
 public:
  virtual Backend& HostBackend() const = 0;
  virtual bool Resizable() const = 0;
  virtual void ControlVisibilityChanged(Control& control) = 0;

 protected:
  ~ControlHost() = default;
};

}  // namespace kelvo::toolkit
