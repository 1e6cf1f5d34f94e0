#pragma once
// The version text read from an executable's own version resource.
#include <string>

namespace kelvo {

// "V" major "." minor of the file version in `path`'s version resource
// (GetFileVersionInfoSizeW, GetFileVersionInfoW, VerQueryValueW on "\").
// Empty when the file carries no readable version information.
std::u16string VersionTextOfFile(const std::wstring& path);

}  // namespace kelvo
