#pragma once
// Window mode: the main window from creation to close.
#include <memory>
#include <string>

#include "device/simple_io.h"
#include "toolkit/application.h"
#include "ui/tform1.h"

namespace kelvo::ui {

// Sets the application title and taskbar ownership, then creates Form1,
// which runs FormCreate's window-mode steps (first scan included). The
// window is not shown yet.
std::unique_ptr<TForm1> CreateMainWindow(toolkit::Application& app, SimpleIo& io,
                                         std::u16string versionText);

// CreateMainWindow, then the event loop until the window closes.
void RunMainWindow(toolkit::Application& app, SimpleIo& io, std::u16string versionText);

}  // namespace kelvo::ui
