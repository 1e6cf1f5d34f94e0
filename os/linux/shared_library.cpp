/*
 * Opens a shared library with dlopen and wraps the handle in DlLibrary, which owns it: dlsym finds
 * symbols, and the destructor calls dlclose. OpenSharedLibrary returns either that owner or the
 * loader's message as text. ExecutableFolder reads the /proc/self/exe link to find the program's
 * folder.
 */
#include "os/linux/shared_library.h"

#include <dlfcn.h>

#include <system_error>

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

std::variant<std::unique_ptr<SharedLibrary>, std::string> OpenSharedLibrary(
    const std::filesystem::path& file, Unloading unloading) {
  // A name without a slash would make dlopen search; an absolute path never does.
  if (!file.is_absolute()) return std::string("not an absolute path");
  // RTLD_NODELETE keeps the library mapped after dlclose. RTLD_NOW resolves every symbol at open,
  // so a missing one fails here rather than at a later call.
  const int keep = unloading == Unloading::kNever ? RTLD_NODELETE : 0;
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | keep);
  if (handle == nullptr) {
    // dlerror can return null, and then a fixed reason is given.
    const char* reason = dlerror();
    return std::string(reason != nullptr ? reason : "cannot be opened");
  }
  return std::unique_ptr<SharedLibrary>(std::make_unique<DlLibrary>(handle));
}

std::filesystem::path ExecutableFolder() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  // On a failed read_symlink the same error_code goes to current_path, so neither call throws.
  return error ? std::filesystem::current_path(error) : self.parent_path();
}

}  // namespace kelvo
