#include "ui/main_window.h"

namespace kelvo::ui {

std::unique_ptr<TForm1> CreateMainWindow(toolkit::Application& app, SimpleIo& io,
                                         std::u16string versionText) {
  // The main window owns the taskbar button by itself in every backend.
  app.SetTitle(u"KelvoUSB-C");
  return std::make_unique<TForm1>(app, io, std::move(versionText));
}

void RunMainWindow(toolkit::Application& app, SimpleIo& io, std::u16string versionText) {
  const std::unique_ptr<TForm1> Form1 = CreateMainWindow(app, io, std::move(versionText));
  app.Run();
}

}  // namespace kelvo::ui
