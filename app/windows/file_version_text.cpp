/*
 * Reads the upper 32 bits of a file's version from its version resource and formats them as "V"
 * major "." minor; the result is empty when that information cannot be read.
 */
#include "app/windows/file_version_text.h"

#include <cstdint>
#include <optional>

#include "app/version_text.h"
#include "os/windows/version_info.h"

namespace kelvo {

std::u16string VersionTextOfFile(const std::wstring& path) {
  const std::optional<std::uint32_t> fileVersionMs = FileVersionMsOfFile(path);
  return fileVersionMs ? FormatVersionText(*fileVersionMs) : std::u16string();
}

}  // namespace kelvo
