// The window model scanning the bus in a loop, for the soak: the main window
// on the headless backend over the file-backed simulated library, its
// "HID Init" button clicked again and again for the given milliseconds.
// Exits 0, or 3 as soon as the store reported an error (a bus it could not
// read, which concurrent writers must never cause).
//   soak_window_scanner MILLISECONDS
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "simpleio/sim/bus_file_os.h"
#include "simpleio/sim/file_bus_store.h"
#include "simpleio/sim/sim_library.h"
#include "simpleio/sim/wall_clock.h"
#include "testing/forwarding_simple_io.h"
#include "testing/virtual_clock.h"
#include "toolkit/application.h"
#include "testing/headless/headless_backend.h"
#include "ui/main_window.h"

namespace {

// Ends the process as soon as a library call met a store error.
class StoreErrorStop final : public kelvo::testing::ForwardingSimpleIo {
 public:
  explicit StoreErrorStop(kelvo::sim::SimLibrary& library) : ForwardingSimpleIo(library), library_(library) {}

  std::int32_t InitMCP2200(std::int32_t v, std::int32_t p) override {
    return Checked(ForwardingSimpleIo::InitMCP2200(v, p));
  }
  std::int32_t SelectDevice(kelvo::DeviceIndex i) override { return Checked(ForwardingSimpleIo::SelectDevice(i)); }
  std::int32_t ReadEEPROM(std::int32_t a) override { return Checked(ForwardingSimpleIo::ReadEEPROM(a)); }
  std::int32_t ReadPinValue(std::int32_t p) override { return Checked(ForwardingSimpleIo::ReadPinValue(p)); }

 private:
  std::int32_t Checked(std::int32_t result) {
    if (!library_.LastStoreError().empty()) {
      std::fprintf(stderr, "soak_window_scanner: %s\n", library_.LastStoreError().c_str());
      std::exit(3);
    }
    return result;
  }

  kelvo::sim::SimLibrary& library_;
};

// The headless screen keeps every state of the log; a fresh window now and
// then keeps that history short.
constexpr int kScansPerWindow = 20;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: soak_window_scanner MILLISECONDS\n");
    return 2;
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::atoll(argv[1]));
  kelvo::sim::WallClock wall;
  kelvo::sim::FileBusStore store(kelvo::sim::BusFilePath(), wall);
  kelvo::sim::SimLibrary library(store, wall);
  StoreErrorStop io(library);
  while (std::chrono::steady_clock::now() < until) {
    kelvo::VirtualClock uiClock;
    kelvo::toolkit::headless::HeadlessBackend screen(uiClock);
    kelvo::toolkit::Application app(screen, uiClock);
    auto form = kelvo::ui::CreateMainWindow(app, io, u"V2.4");
    form->Show();
    for (int i = 0; i < kScansPerWindow && std::chrono::steady_clock::now() < until; ++i) {
      screen.Click("Button_HIDInit");
    }
  }
  return 0;
}
