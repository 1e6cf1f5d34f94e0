#pragma once
// A text label (STATIC). It answers the pointer (SS_NOTIFY) so that it is
// the control under it; its size comes from the model, which measures the
// text through the backend.
#include "toolkit/controls.h"
#include "toolkit/win32/native_control.h"

namespace kelvo::toolkit::win32 {

class NativeLabel final : public NativeControl {
 public:
  NativeLabel(const Label& model, ControlSite& site) : NativeControl(model, site), label_(model) {}

 protected:
  WindowKind Kind() const override;

 private:
  const Label& label_;
};

}  // namespace kelvo::toolkit::win32
