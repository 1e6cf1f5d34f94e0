/*
 * Opens SimpleIO-UM.dll through OpenLibraryBesideExecutable and binds it. The path beside the
 * executable is built first, so that both an open failure and a binding failure name where the
 * file belongs.
 */
#include "app/windows/access_library.h"

#include <string>
#include <utility>

#include "os/windows/module_path.h"
#include "os/windows/shared_library.h"
#include "base/wide_text.h"

namespace kelvo {

LibraryLoadResult LoadAccessLibraryBesideExecutable() {
  const std::wstring name = L"SimpleIO-UM.dll";
  std::u16string expectedPath = FromWide(FolderOf(ExecutablePath()) + L"\\" + name);
  auto opened = OpenLibraryBesideExecutable(name);
  // The Windows error code becomes the reason text, and the empty function name marks that the
  // file itself did not open.
  if (const auto* error = std::get_if<std::uint32_t>(&opened)) {
    return LibraryLoadFailure{std::move(expectedPath), "",
                              "Windows-Fehlercode " + std::to_string(*error)};
  }
  return BindSimpleIo(std::move(std::get<std::unique_ptr<SharedLibrary>>(opened)),
                      std::move(expectedPath));
}

}  // namespace kelvo
