/*
 * The Linux PlatformServices. Arguments come from argv as the shell cut them, the access library
 * is looked up in the executable's folder, and the version text is built from build constants.
 * Library failures go to stderr as a single line. argv is kept as a pointer, not copied, so it
 * must outlive the object, as main's argv does.
 */
#include "app/linux/linux_platform.h"

#include <cstdio>

#include "app/command_line_splitter.h"
#include "app/linux/access_library.h"
#include "app/linux/window_mode.h"
#include "app/version.h"
#include "app/version_text.h"
#include "os/linux/shared_library.h"
#include "os/linux/steady_clock.h"
#include "text/utf.h"

namespace kelvo {
namespace {

class LinuxPlatformServices final : public PlatformServices {
 public:
  LinuxPlatformServices(int argc, const char* const* argv) : argc_(argc), argv_(argv) {}

  std::vector<std::u16string> Arguments() override { return ArgumentsFromArgv(argc_, argv_); }
  Clock& SystemClock() override { return clock_; }
  LibraryLoadResult LoadAccessLibrary() override {
    return LoadAccessLibraryFrom(ExecutableFolder());
  }
  // Linux executables carry no version resource: the build's file version
  // stands in for it.
  std::u16string GetVersionText() override {
    // Major goes in the upper 16 bits and minor in the lower, the layout FormatVersionText
    // expects: major 2 and minor 4 give 0x00020004, which becomes "V2.4".
    return FormatVersionText((std::uint32_t{KELVO_FILE_VERSION_MAJOR} << 16) |
                             std::uint32_t{KELVO_FILE_VERSION_MINOR});
  }
  int RunWindowMode(SimpleIo& io, const std::u16string& versionText) override {
    return RunLinuxWindowMode(io, versionText);
  }
  void ReportLibraryFailure(const LibraryLoadFailure& failure) override {
    std::string text = "kelvousb-c: Die Zugriffsbibliothek " + Utf16ToUtf8(failure.file);
    // An empty function name means the file did not open; otherwise it opened but lacks that
    // export. The reason follows in parentheses.
    text += failure.function.empty() ? " kann nicht geladen werden"
                                     : " enthält die Funktion " + failure.function + " nicht";
    text += " (" + failure.reason + ").\n";
    std::fputs(text.c_str(), stderr);
  }

 private:
  int argc_;
  const char* const* argv_;
  SteadyClock clock_;
};

}  // namespace

std::unique_ptr<PlatformServices> MakeLinuxPlatformServices(int argc, const char* const* argv) {
  return std::make_unique<LinuxPlatformServices>(argc, argv);
}

}  // namespace kelvo
