#pragma once
// Opens the access library SimpleIO-UM.dll from the program's own folder,
// or from System32, and never from the current folder or PATH: a DLL of
// that name planted elsewhere must not be able to switch the boxes.
#include "device/library_binding.h"

namespace kelvo {

// The bound library, or why it cannot be used. The failure's `file` is the
// full path beside the executable, which is where the user has to put it.
LibraryLoadResult LoadAccessLibraryBesideExecutable();

}  // namespace kelvo
