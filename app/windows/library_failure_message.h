#pragma once
// The German text that window mode shows when the access library cannot
// be used. Plain text building, so it is checked on every platform.
#include <string>

#include "device/library_binding.h"

namespace kelvo {

// A message naming the library's file name and, when the file opened but
// lacks a function, that function; otherwise the folder the file belongs
// in and the system's reason. Lines are separated by CR LF.
std::u16string LibraryFailureMessage(const LibraryLoadFailure& failure);

}  // namespace kelvo
