// scan-calls.exe REPEATS: the library calls of one device scan of the main
// window, with nothing else, REPEATS times; prints each run's time as
// "calls_us=N". The window's scan is measured against it: what the window
// adds to the calls it has to make. A windowed program like the window
// itself: under wine, file access (the simulated bus) is slower from a
// console program.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <variant>

#include "device/alias_record.h"
#include "device/switching.h"
#include "platform/os/windows/library_loader_windows.h"

namespace {

// The scan's calls in the scan's order, the row selection of row 0 included.
void ScanCalls(kelvo::SimpleIo& io) {
  io.InitMCP2200(kelvo::kKelvoVendorId, kelvo::kKelvoProductId);
  io.IsConnected();
  const std::int32_t count = io.GetNoOfDevices();
  if (count <= 0) return;
  for (kelvo::DeviceIndex device = 0; device < count; ++device) {
    const std::int32_t selected = io.SelectDevice(device);
    io.IsConnected();
    if (selected == 0) kelvo::ReadAliasRecord(io);
  }
  io.SelectDevice(0);
  io.SelectDevice(0);
  io.GetSelectedDevice();
  io.IsConnected();
  kelvo::SwitchStateText(io);
  io.IsConnected();
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const int repeats = __argc > 1 ? _wtoi(__wargv[1]) : 1;
  kelvo::LibraryLoadResult loaded = kelvo::LoadAccessLibraryBesideExecutable();
  auto* io = std::get_if<std::unique_ptr<kelvo::SimpleIo>>(&loaded);
  if (io == nullptr) {
    std::fprintf(stderr, "scan-calls: SimpleIO-UM.dll cannot be used\n");
    return 1;
  }
  LARGE_INTEGER frequency{};
  QueryPerformanceFrequency(&frequency);
  for (int run = 0; run < repeats; ++run) {
    LARGE_INTEGER start{};
    LARGE_INTEGER end{};
    QueryPerformanceCounter(&start);
    ScanCalls(**io);
    QueryPerformanceCounter(&end);
    std::printf("calls_us=%lld\n",
                static_cast<long long>((end.QuadPart - start.QuadPart) * 1000000 / frequency.QuadPart));
  }
  std::fflush(stdout);
  return 0;
}
