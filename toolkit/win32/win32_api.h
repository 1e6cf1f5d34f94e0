#pragma once
// The system headers every file of the backend uses. The build defines
// UNICODE, NOMINMAX and WIN32_LEAN_AND_MEAN for the whole backend.
#include <windows.h>
// The common controls and the message crackers need windows.h first.
#include <commctrl.h>
#include <windowsx.h>

#include "base/wide_text.h"
