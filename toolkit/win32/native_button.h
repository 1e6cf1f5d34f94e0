#pragma once
// A push button: its click, by mouse, by Space or by BM_CLICK, becomes a
// click input; Enter, which the native button ignores outside a dialog,
// goes to the model as a typed character, and the model clicks.
#include "toolkit/win32/native_control.h"

namespace kelvo::toolkit::win32 {

class NativeButton final : public NativeControl {
 public:
  using NativeControl::NativeControl;
  void OnCommand(WORD code) override;

 protected:
  std::optional<LRESULT> OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  WindowKind Kind() const override { return {L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 0}; }
};

}  // namespace kelvo::toolkit::win32
