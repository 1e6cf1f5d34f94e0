/*
 * Picks the STATIC style from the model: centred text when the model asks for it, otherwise
 * left-aligned.
 */
#include "toolkit/win32/native_label.h"

namespace kelvo::toolkit::win32 {

NativeControl::WindowKind NativeLabel::Kind() const {
  const DWORD alignment = label_.Alignment() == TextAlignment::kCenter ? SS_CENTER : SS_LEFT;
  return {L"STATIC", alignment | SS_NOTIFY | SS_NOPREFIX, 0};
}

}  // namespace kelvo::toolkit::win32
