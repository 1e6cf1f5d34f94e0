#pragma once
// Opens the access library libSimpleIO-UM.so from a given folder, by
// absolute path only: never through the loader's search path, so that a
// library planted elsewhere (LD_LIBRARY_PATH, the current folder) is never
// used.
#include <filesystem>

#include "device/library_binding.h"

namespace kelvo {

LibraryLoadResult LoadAccessLibraryFrom(const std::filesystem::path& folder);

// The folder of the running executable.
std::filesystem::path ExecutableFolder();

}  // namespace kelvo
