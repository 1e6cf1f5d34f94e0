#pragma once
// A group box that is a real parent of the controls inside it. Unlike the
// system's group box (BUTTON with BS_GROUPBOX) it counts as under the
// pointer, so that entering and leaving it can be told, it takes no focus
// and no click, and it passes its children's notifications on to the form.
// It draws itself: an etched frame and its caption in its own font, so that
// a bold caption stays bold whatever its children use.
#include "toolkit/win32/native_control.h"

namespace kelvo::toolkit::win32 {

class NativeGroupBox final : public NativeControl {
 public:
  using NativeControl::NativeControl;

 protected:
  WindowKind Kind() const override;
  std::optional<LRESULT> OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Paint(HDC dc) const;
};

}  // namespace kelvo::toolkit::win32
