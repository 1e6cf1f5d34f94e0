#pragma once
// The window as a module beside the program (kelvousb-c-window.so), loaded
// only in window mode: a command-line run never loads the toolkit's
// libraries. Program and module are built together, so the call passes the
// program's objects as they are.
#include <string>

#include "device/device_change_source.h"
#include "device/simple_io.h"

namespace kelvo {

inline constexpr char kWindowModuleFile[] = "kelvousb-c-window.so";
inline constexpr char kWindowModuleEntry[] = "KelvoRunWindowModule";

struct WindowModuleCall {
  SimpleIo* io = nullptr;
  const std::u16string* versionText = nullptr;
  // nullptr when the access library announces no device changes.
  DeviceChangeSource* deviceChanges = nullptr;
};

// The module's entry: shows the main window until it closes and returns the
// exit code; where no display can be opened, says so on stderr and returns
// kExitNoWindow.
using RunWindowModuleFn = int (*)(const WindowModuleCall* call);

}  // namespace kelvo
