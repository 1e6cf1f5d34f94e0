#pragma once
// Opening DLLs from the program's own folder (or System32), never from the
// current folder or PATH: a DLL of the same name planted elsewhere must not
// be loaded.
#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "base/shared_library.h"

namespace kelvo {

// Restricts this and every later load, including those that system DLLs make
// on their own, to safe folders, then opens the DLL `name` (a file name
// without folder). The opened library, or the system's error code.
std::variant<std::unique_ptr<SharedLibrary>, std::uint32_t> OpenLibraryBesideExecutable(
    const std::wstring& name);

}  // namespace kelvo
