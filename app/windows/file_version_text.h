#pragma once
// GetVersionText on Windows: the version text of an executable file.
#include <string>

namespace kelvo {

// "V" major "." minor of the file version in `path`'s version resource;
// empty when the file carries no readable version information.
std::u16string VersionTextOfFile(const std::wstring& path);

}  // namespace kelvo
