// Program entry on Linux: the shell has already cut the arguments.
#include "app/program.h"
#include "app/linux/linux_platform.h"

int main(int argc, char** argv) {
  const auto platform = kelvo::MakeLinuxPlatformServices(argc, argv);
  return kelvo::RunProgram(*platform);
}
