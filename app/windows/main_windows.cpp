// Program entry on Windows: a windowed program in both modes, so that a
// command-line run never opens a console. The exit code is the result.
#include <windows.h>

#include "app/program.h"
#include "app/windows/windows_platform.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const auto platform = kelvo::MakeWindowsPlatformServices();
  return kelvo::RunProgram(*platform);
}
