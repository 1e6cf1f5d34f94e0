/*
 * Loads the access library from a given folder by its full path with dlopen. It wraps the handle
 * in DlLibrary, which closes it on destruction, and passes it to BindSimpleIo together with the
 * file's path as UTF-16 text. A failed open becomes a LibraryLoadFailure carrying that path and
 * dlerror's reason.
 */
#include "platform/os/linux/library_loader_linux.h"

#include <dlfcn.h>

#include <system_error>

#include "text/utf.h"

namespace kelvo {
namespace {

class DlLibrary final : public SharedLibrary {
 public:
  explicit DlLibrary(void* handle) : handle_(handle) {}
  ~DlLibrary() override { dlclose(handle_); }
  DlLibrary(const DlLibrary&) = delete;
  DlLibrary& operator=(const DlLibrary&) = delete;

  void* FindFunction(const char* name) override { return dlsym(handle_, name); }

 private:
  void* handle_;
};

}  // namespace

std::u16string AccessLibraryFileName() { return u"libSimpleIO-UM.so"; }

LibraryLoadResult LoadAccessLibraryFrom(const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / Utf16ToUtf8(AccessLibraryFileName());
  // The path is converted before dlopen, so the failure and the binding both name the same full
  // path.
  const std::u16string fileText = Utf8ToUtf16(file.string());
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = dlerror();
    return LibraryLoadFailure{fileText, "", reason != nullptr ? reason : "cannot be opened"};
  }
  return BindSimpleIo(std::make_unique<DlLibrary>(handle), fileText);
}

std::filesystem::path ExecutableFolder() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  // On a failed read_symlink the same error_code goes to current_path, so neither call throws.
  return error ? std::filesystem::current_path(error) : self.parent_path();
}

}  // namespace kelvo
