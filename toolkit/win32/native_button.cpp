/*
 * Turns the native button's BN_CLICKED into a click input, and takes Enter typed on the button
 * from the native control, delivering it as a character input.
 */
#include "toolkit/win32/native_button.h"

#include "toolkit/text_controls.h"

namespace kelvo::toolkit::win32 {

void NativeButton::OnCommand(WORD code) {
  if (code == BN_CLICKED) Site().Deliver(ClickInput{Id()});
}

std::optional<LRESULT> NativeButton::OnMessage(UINT message, WPARAM wParam, LPARAM) {
  if (message != WM_CHAR || wParam != kKeyEnter) return std::nullopt;
  Site().Deliver(CharInput{Id(), kKeyEnter});
  return 0;
}

}  // namespace kelvo::toolkit::win32
