/*
 * Opens libSimpleIO-UM.so from the absolute form of the given folder and hands it to BindSimpleIo.
 * A failure to open becomes a LibraryLoadFailure with an empty function name, which tells
 * reporters that the file itself could not be loaded.
 */
#include "app/linux/access_library.h"

#include <string>
#include <utility>

#include "os/linux/shared_library.h"
#include "text/utf.h"

namespace kelvo {

LibraryLoadResult LoadAccessLibraryFrom(const std::filesystem::path& folder) {
  const std::filesystem::path file = std::filesystem::absolute(folder) / "libSimpleIO-UM.so";
  std::u16string fileText = Utf8ToUtf16(file.string());
  auto opened = OpenSharedLibrary(file);
  if (auto* reason = std::get_if<std::string>(&opened)) {
    return LibraryLoadFailure{std::move(fileText), "", *reason};
  }
  return BindSimpleIo(std::move(std::get<std::unique_ptr<SharedLibrary>>(opened)),
                      std::move(fileText));
}

}  // namespace kelvo
