#pragma once
// What a form needs of the application it belongs to, and no more: ids for
// its parts, the clock of its timers, the backend, and the words that it
// exists, that the pointer moved onto a control (for the hints) and that it
// closes. The application implements it; a form stays below it.
#include "base/clock.h"
#include "toolkit/backend.h"
#include "toolkit/component.h"

namespace kelvo::toolkit {

class Control;
class Form;

class FormHost {
 public:
  virtual Backend& GetBackend() const = 0;
  virtual Clock& GetClock() = 0;
  virtual ComponentId NewId() = 0;
  // The first form registered is the main form.
  virtual void Register(Form& form) = 0;
  virtual void Unregister(Form& form) = 0;
  virtual void PointerMovedTo(const Control* control) = 0;
  virtual void FormClosing() = 0;

 protected:
  ~FormHost() = default;
};

}  // namespace kelvo::toolkit
