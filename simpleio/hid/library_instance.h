#pragma once
// The one library instance of a process behind the exported C functions:
// the C interface has no handle, and the selected device is process-wide
// state, as in the vendor's library.
#include "simpleio/hid/hid_simple_io.h"

namespace kelvo::hid {

// Made on first use over the system's HID transport; lives until the process ends.
HidSimpleIo& TheLibrary();

}  // namespace kelvo::hid
