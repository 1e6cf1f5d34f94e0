#pragma once
// Where the running program lies.
#include <string>

namespace kelvo {

// The full path of the running executable (GetModuleFileNameW), never cut
// short however long it is; empty only if the system cannot tell.
std::wstring ExecutablePath();

// The folder part of a path, without the last backslash; empty when the
// path names no folder.
std::wstring FolderOf(const std::wstring& path);

}  // namespace kelvo
