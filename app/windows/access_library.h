#pragma once
// The access library SimpleIO-UM.dll, opened from the program's own folder or
// from System32 only.
#include "device/library_binding.h"

namespace kelvo {

// The bound library, or why it cannot be used. The failure's `file` is the
// full path beside the executable, which is where the user has to put it.
LibraryLoadResult LoadAccessLibraryBesideExecutable();

}  // namespace kelvo
