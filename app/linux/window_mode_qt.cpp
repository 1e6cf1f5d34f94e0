// Window mode on a build with the Qt window: the window module beside the
// executable is opened (by its absolute path only) and runs the window. The
// program itself never links Qt, so command-line runs stay as fast as
// they were.
#include <cstdio>
#include <string>
#include <variant>

#include "app/linux/window_mode.h"
#include "app/linux/window_module.h"
#include "cli/exit_codes.h"
#include "device/library_binding.h"
#include "os/linux/shared_library.h"

namespace kelvo {

int RunLinuxWindowMode(SimpleIo& io, const std::u16string& versionText) {
  const std::filesystem::path file = ExecutableFolder() / kWindowModuleFile;
  // Qt is never unloaded: it would leave its static allocations behind.
  auto opened = OpenSharedLibrary(file, Unloading::kNever);
  if (auto* reason = std::get_if<std::string>(&opened)) {
    std::fprintf(stderr, "kelvousb-c: the window module %s cannot be loaded: %s\n",
                 file.c_str(), reason->c_str());
    return kExitNoWindow;
  }
  const auto& module = std::get<std::unique_ptr<SharedLibrary>>(opened);
  void* entry = module->FindFunction(kWindowModuleEntry);
  if (entry == nullptr) {
    std::fprintf(stderr, "kelvousb-c: the window module %s has no %s\n", file.c_str(),
                 kWindowModuleEntry);
    return kExitNoWindow;
  }
  const WindowModuleCall call{&io, &versionText, DeviceChangesOf(io)};
  return reinterpret_cast<RunWindowModuleFn>(entry)(&call);
}

}  // namespace kelvo
