/*
 * Loads a DLL with LoadLibraryExW and hands it out as a Win32Library, which owns the module:
 * GetProcAddress finds functions, and the destructor frees the module. A failed load returns
 * GetLastError's code instead.
 */
#include "os/windows/shared_library.h"

#include <windows.h>

namespace kelvo {
namespace {

class Win32Library final : public SharedLibrary {
 public:
  explicit Win32Library(HMODULE module) : module_(module) {}
  ~Win32Library() override { FreeLibrary(module_); }
  Win32Library(const Win32Library&) = delete;
  Win32Library& operator=(const Win32Library&) = delete;

  void* FindFunction(const char* name) override {
    return reinterpret_cast<void*>(GetProcAddress(module_, name));
  }

 private:
  HMODULE module_;
};

}  // namespace

std::variant<std::unique_ptr<SharedLibrary>, std::uint32_t> OpenLibraryBesideExecutable(
    const std::wstring& name) {
  // This setting is process-wide and is made before the load, so the DLLs this one pulls in are
  // searched the same restricted way.
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  HMODULE module = LoadLibraryExW(
      name.c_str(), nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module == nullptr) return static_cast<std::uint32_t>(GetLastError());
  return std::unique_ptr<SharedLibrary>(std::make_unique<Win32Library>(module));
}

}  // namespace kelvo
