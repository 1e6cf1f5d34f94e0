/*
 * The Windows PlatformServices. The raw command line is cut by SplitCommandLine, the library is
 * loaded beside the executable, and the version comes from the executable's own version resource.
 * Library failures appear in an error message box, because a windowed program has no console.
 */
#include "app/windows/windows_platform.h"

#include <windows.h>

#include "app/command_line_splitter.h"
#include "app/windows/access_library.h"
#include "app/windows/file_version_text.h"
#include "app/windows/library_failure_message.h"
#include "app/windows/window_mode.h"
#include "os/windows/module_path.h"
#include "os/windows/tick_clock.h"
#include "base/wide_text.h"

namespace kelvo {
namespace {

class WindowsPlatformServices final : public PlatformServices {
 public:
  // The system's own argument rules (CommandLineToArgvW) differ from the
  // program's, so the raw line is cut here.
  std::vector<std::u16string> Arguments() override {
    return SplitCommandLine(FromWide(GetCommandLineW()));
  }
  Clock& SystemClock() override { return clock_; }
  LibraryLoadResult LoadAccessLibrary() override { return LoadAccessLibraryBesideExecutable(); }
  // The text is empty when the executable carries no readable version information.
  std::u16string GetVersionText() override { return VersionTextOfFile(ExecutablePath()); }
  int RunWindowMode(SimpleIo& io, const std::u16string& versionText) override {
    return RunMainWindow(io, versionText);
  }
  void ReportLibraryFailure(const LibraryLoadFailure& failure) override {
    const std::wstring text = ToWide(LibraryFailureMessage(failure));
    // The message box has no owner window and returns only once it is dismissed; the caller then
    // returns kExitAccessLibraryMissing.
    MessageBoxW(nullptr, text.c_str(), L"KelvoUSB-C", MB_OK | MB_ICONERROR);
  }

 private:
  TickClock clock_;
};

}  // namespace

std::unique_ptr<PlatformServices> MakeWindowsPlatformServices() {
  return std::make_unique<WindowsPlatformServices>();
}

}  // namespace kelvo
