#pragma once
// The access library libSimpleIO-UM.so, opened from a given folder only.
#include <filesystem>

#include "device/library_binding.h"

namespace kelvo {

// The bound library in `folder`, or why it cannot be used (the failure names
// the full path, which is where the user has to put the library).
LibraryLoadResult LoadAccessLibraryFrom(const std::filesystem::path& folder);

}  // namespace kelvo
