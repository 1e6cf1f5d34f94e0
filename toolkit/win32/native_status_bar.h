#pragma once
// A status bar (msctls_statusbar32) with the model's panels. The model
// places it; it does not place itself. A double-click anywhere on it comes
// with the state of Shift, Ctrl and Alt at that input.
#include "toolkit/controls.h"
#include "toolkit/win32/native_control.h"

namespace kelvo::toolkit::win32 {

class NativeStatusBar final : public NativeControl {
 public:
  NativeStatusBar(const StatusBar& model, ControlSite& site)
      : NativeControl(model, site), bar_(model) {}

  void Apply(Aspect aspect) override;
  void OnNotify(const NMHDR& header) override;

 protected:
  WindowKind Kind() const override;
  void Fill() override { ShowPanels(); }

 private:
  void ShowPanels();
  const StatusBar& bar_;
};

}  // namespace kelvo::toolkit::win32
