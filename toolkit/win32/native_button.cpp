#include "toolkit/win32/native_button.h"

namespace kelvo::toolkit::win32 {

void NativeButton::OnCommand(WORD code) {
  if (code == BN_CLICKED) Site().Deliver(ClickInput{Id()});
}

}  // namespace kelvo::toolkit::win32
