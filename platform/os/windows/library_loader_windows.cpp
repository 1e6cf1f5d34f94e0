/*
 * Restricts the process's DLL search, then loads SimpleIO-UM.dll by name with LoadLibraryExW from
 * the application folder or System32. It wraps the module in Win32Library, which frees it on
 * destruction, and hands it to BindSimpleIo. The path beside the executable is computed first,
 * only to name the file in results.
 */
#include "platform/os/windows/library_loader_windows.h"

#include <windows.h>

#include <string>

#include "platform/os/windows/module_path.h"
#include "platform/os/windows/wide_text.h"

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

// Later loads, including those that system DLLs make on their own, search
// only the program's folder, System32 and folders added on purpose.
void RestrictDllSearchToSafeFolders() {
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
}

}  // namespace

std::u16string AccessLibraryFileName() { return u"SimpleIO-UM.dll"; }

LibraryLoadResult LoadAccessLibraryBesideExecutable() {
  // This must come before the load, so that the DLLs SimpleIO-UM.dll loads in turn obey the
  // restriction too.
  RestrictDllSearchToSafeFolders();
  const std::wstring name = ToWide(AccessLibraryFileName());
  // This path is built even when LoadLibraryExW finds the DLL in System32, so it can differ from
  // where the module was actually loaded.
  const std::u16string expectedPath = FromWide(FolderOf(ExecutablePath()) + L"\\" + name);
  HMODULE module = LoadLibraryExW(
      name.c_str(), nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module == nullptr) {
    // The reason is the fixed German prefix followed by GetLastError's code in decimal.
    return LibraryLoadFailure{expectedPath, "",
                              "Windows-Fehlercode " + std::to_string(GetLastError())};
  }
  return BindSimpleIo(std::make_unique<Win32Library>(module), expectedPath);
}

}  // namespace kelvo
