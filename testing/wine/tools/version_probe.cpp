// version-probe.exe FILE: prints what the version resource of FILE (beside
// this program) says, one "key=value" line each, in UTF-8: the version text
// exactly as the program computes it, the fixed file and product versions,
// and the file description of the resource's first translation.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/windows/file_version_text.h"
#include "os/windows/module_path.h"
#include "base/wide_text.h"
#include "testing/wine/tools/console_output.h"
#include "text/utf.h"

namespace {

std::string FourPartVersion(DWORD mostSignificant, DWORD leastSignificant) {
  return std::to_string(HIWORD(mostSignificant)) + "." + std::to_string(LOWORD(mostSignificant)) +
         "." + std::to_string(HIWORD(leastSignificant)) + "." +
         std::to_string(LOWORD(leastSignificant));
}

// The value at `subBlock`, or nullptr with `size` 0.
void* Query(std::vector<unsigned char>& block, const std::wstring& subBlock, UINT& size) {
  void* value = nullptr;
  size = 0;
  if (!VerQueryValueW(block.data(), subBlock.c_str(), &value, &size)) return nullptr;
  return value;
}

std::string FileDescription(std::vector<unsigned char>& block) {
  UINT size = 0;
  const auto* translation =
      static_cast<const WORD*>(Query(block, L"\\VarFileInfo\\Translation", size));
  if (translation == nullptr || size < 2 * sizeof(WORD)) return "(no translation)";
  wchar_t path[64];
  swprintf(path, 64, L"\\StringFileInfo\\%04x%04x\\FileDescription", translation[0],
           translation[1]);
  const auto* text = static_cast<const wchar_t*>(Query(block, path, size));
  if (text == nullptr) return "(no description)";
  return kelvo::Utf16ToUtf8(kelvo::FromWide(text));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  const std::wstring file = kelvo::FolderOf(kelvo::ExecutablePath()) + L"\\" + argv[1];
  std::string report = "version-text=" + kelvo::Utf16ToUtf8(kelvo::VersionTextOfFile(file)) + "\n";

  DWORD unusedHandle = 0;
  const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &unusedHandle);
  std::vector<unsigned char> block(size);
  if (size == 0 || !GetFileVersionInfoW(file.c_str(), 0, size, block.data())) {
    WriteToStdout(report + "resource=none\n");
    return 1;
  }
  UINT fixedSize = 0;
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(Query(block, L"\\", fixedSize));
  if (fixed != nullptr && fixedSize >= sizeof(VS_FIXEDFILEINFO)) {
    report +=
        "file-version=" + FourPartVersion(fixed->dwFileVersionMS, fixed->dwFileVersionLS) + "\n";
    report +=
        "product-version=" + FourPartVersion(fixed->dwProductVersionMS, fixed->dwProductVersionLS) +
        "\n";
  }
  report += "file-description=" + FileDescription(block) + "\n";
  WriteToStdout(report);
  return 0;
}
