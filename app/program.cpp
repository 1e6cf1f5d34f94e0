/*
 * Chooses the mode from the argument count and loads the access library for either mode, turning
 * any load failure into kExitAccessLibraryMissing. Command-line mode checks the command word
 * before loading anything, so a wrong word is answered without the library.
 */
#include "app/program.h"

#include <memory>
#include <variant>

#include "cli/command_line.h"
#include "cli/exit_codes.h"

namespace kelvo {
namespace {

int RunCommandLineMode(PlatformServices& platform, const std::u16string& first,
                       const std::u16string& second) {
  // An unknown command word never needs the library: it ends with 20 even
  // where the library is missing.
  if (!ParseCommand(second)) return kExitParameterError;
  LibraryLoadResult library = platform.LoadAccessLibrary();
  // A failed load leaves no SimpleIo; command-line mode then reports nothing and only returns the
  // exit code, unlike window mode.
  if (auto* io = std::get_if<std::unique_ptr<SimpleIo>>(&library)) {
    return RunCommandLine(**io, platform.SystemClock(), first, second);
  }
  return kExitAccessLibraryMissing;
}

int RunWindowMode(PlatformServices& platform) {
  LibraryLoadResult library = platform.LoadAccessLibrary();
  if (auto* failure = std::get_if<LibraryLoadFailure>(&library)) {
    platform.ReportLibraryFailure(*failure);
    return kExitAccessLibraryMissing;
  }
  // The variant owns the SimpleIo and lives until this function returns, so io stays valid for the
  // whole window run.
  SimpleIo& io = *std::get<std::unique_ptr<SimpleIo>>(library);
  return platform.RunWindowMode(io, platform.GetVersionText());
}

}  // namespace

int RunProgram(PlatformServices& platform) {
  const std::vector<std::u16string> arguments = platform.Arguments();
  if (arguments.size() == 2) return RunCommandLineMode(platform, arguments[0], arguments[1]);
  return RunWindowMode(platform);
}

}  // namespace kelvo
