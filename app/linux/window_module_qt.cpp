// The window module: the main window on the Qt backend, with the access
// library's device changes watched by the event loop.
#include <cstdio>
#include <optional>

#include <QApplication>

#include "app/linux/display_connection.h"
#include "app/linux/window_module.h"
#include "cli/exit_codes.h"
#include "os/linux/steady_clock.h"
#include "toolkit/application.h"
#include "toolkit/qt/font_config_warm_up.h"
#include "toolkit/qt/qt_backend.h"
#include "ui/main_window.h"

namespace kelvo {
namespace {

std::optional<toolkit::DeviceChangeKind> KindOf(DeviceChange change) {
  switch (change) {
    case DeviceChange::kArrived:
      return toolkit::DeviceChangeKind::kArrived;
    case DeviceChange::kRemoved:
      return toolkit::DeviceChangeKind::kRemoved;
    case DeviceChange::kNone:
      break;
  }
  return std::nullopt;
}

int RunWindow(const WindowModuleCall& call) {
  if (const std::string why = WhyNoDisplay(); !why.empty()) {
    std::fprintf(stderr, "%s\n%s\n", why.c_str(), kCommandLineInstead);
    return kExitNoWindow;
  }
  // Only a window that opens needs fonts; Qt frees what fontconfig loads.
  toolkit::qt::FontConfigWarmUp fontConfig;  // beside Qt's connection to the display
  static int argc = 1;
  static char name[] = "kelvousb-c";
  static char* argv[] = {name, nullptr};
  QApplication qt(argc, argv);
  SteadyClock clock;
  fontConfig.Wait();
  const std::unique_ptr<toolkit::qt::QtBackend> backend = toolkit::qt::MakeQtBackend(clock);
  if (DeviceChangeSource* changes = call.deviceChanges) {
    backend->WatchDeviceChanges(changes->Descriptor(),
                                [changes] { return KindOf(changes->TakeChange()); });
  }
  toolkit::Application app(*backend, clock);
  ui::RunMainWindow(app, *call.io, *call.versionText);
  return kExitWindowClosed;
}

}  // namespace
}  // namespace kelvo

extern "C" __attribute__((visibility("default"))) int KelvoRunWindowModule(
    const kelvo::WindowModuleCall* call) {
  return kelvo::RunWindow(*call);
}
