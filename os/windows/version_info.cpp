/*
 * Reads a file's version resource into a buffer of the reported size and takes dwFileVersionMS
 * from the fixed-info block at the root "\". Any step that fails gives nullopt.
 */
#include "os/windows/version_info.h"

#include <windows.h>

#include <vector>

namespace kelvo {

std::optional<std::uint32_t> FileVersionMsOfFile(const std::wstring& path) {
  DWORD unusedHandle = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &unusedHandle);
  if (size == 0) return std::nullopt;
  std::vector<unsigned char> block(size);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return std::nullopt;
  void* fixedInfo = nullptr;
  UINT fixedInfoSize = 0;
  // The size check keeps the read of VS_FIXEDFILEINFO within the block that VerQueryValueW pointed
  // to.
  if (!VerQueryValueW(block.data(), L"\\", &fixedInfo, &fixedInfoSize) || fixedInfo == nullptr ||
      fixedInfoSize < sizeof(VS_FIXEDFILEINFO)) {
    return std::nullopt;
  }
  return static_cast<const VS_FIXEDFILEINFO*>(fixedInfo)->dwFileVersionMS;
}

}  // namespace kelvo
