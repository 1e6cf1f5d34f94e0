#pragma once
// Opening shared libraries and finding the running program's folder.
#include <filesystem>
#include <memory>
#include <string>
#include <variant>

#include "base/shared_library.h"

namespace kelvo {

// Whether closing the library unloads it. A library that brings a toolkit of
// its own stays mapped until the process ends: toolkits keep allocations in
// their static data, which unloading would turn into leaks.
enum class Unloading { kOnClose, kNever };

// Opens the library at the absolute path `file` and never searches for it
// (no LD_LIBRARY_PATH, no current folder), so that a library of the same name
// planted elsewhere is never used. The opened library, or the loader's reason.
std::variant<std::unique_ptr<SharedLibrary>, std::string> OpenSharedLibrary(
    const std::filesystem::path& file, Unloading unloading = Unloading::kOnClose);

// The folder of the running executable, with symbolic links resolved; the
// current folder if the system cannot tell.
std::filesystem::path ExecutableFolder();

}  // namespace kelvo
