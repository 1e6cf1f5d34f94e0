/*
 * Reads the version resource the same way FileVersionMsOfFile does and turns dwFileVersionMS into
 * text with FormatVersionText. Any failed step gives an empty string.
 */
#include "platform/os/windows/version_info.h"

#include <windows.h>

#include <vector>

#include "app/version_text.h"

namespace kelvo {

std::u16string VersionTextOfFile(const std::wstring& path) {
  DWORD unusedHandle = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &unusedHandle);
  if (size == 0) return {};
  std::vector<unsigned char> block(size);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data())) return {};
  void* fixedInfo = nullptr;
  UINT fixedInfoSize = 0;
  // The size check keeps the read of VS_FIXEDFILEINFO within the block that VerQueryValueW pointed
  // to.
  if (!VerQueryValueW(block.data(), L"\\", &fixedInfo, &fixedInfoSize) || fixedInfo == nullptr ||
      fixedInfoSize < sizeof(VS_FIXEDFILEINFO)) {
    return {};
  }
  return FormatVersionText(static_cast<const VS_FIXEDFILEINFO*>(fixedInfo)->dwFileVersionMS);
}

}  // namespace kelvo
