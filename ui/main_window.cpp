#include "ui/main_window.h"

namespace kelvo::ui {

std::unique_ptr<TForm1> CreateMainWindow(toolkit::Application& app, SimpleIo& io, Clock& clock,
                                         std::u16string versionText) {
  app.SetMainFormOnTaskbar(true);
  app.SetTitle(u"KelvoUSB-C");
  return std::make_unique<TForm1>(app, io, clock, std::move(versionText));
}

int RunMainWindow(toolkit::Application& app, SimpleIo& io, Clock& clock,
                  std::u16string versionText) {
  const std::unique_ptr<TForm1> Form1 = CreateMainWindow(app, io, clock, std::move(versionText));
  return app.Run();
}

}  // namespace kelvo::ui
