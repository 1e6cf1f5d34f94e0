#pragma once
// The main window on a window driver's backend and clock, over simulated
// boxes reached through the simulated access library; every library call is
// recorded on the way. The tests act on the window and read it only through
// the driver, so each runs on every driver the program links (WindowTest,
// WindowCaseTest). Suites named ...OnVirtualTime pin exact waits and run
// only on drivers whose clock is virtual; HeadlessWindowTest reads what only
// the headless backend records.
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "simpleio/sim/bus_store.h"
#include "simpleio/sim/sim_bus.h"
#include "simpleio/sim/sim_library.h"
#include "testing/drivers/headless_driver.h"
#include "testing/recording_simple_io.h"
#include "testing/virtual_clock.h"
#include "testing/window_driver.h"
#include "toolkit/application.h"
#include "ui/main_window.h"

namespace kelvo::ui::testing {

using Lines = std::vector<std::u16string>;
using Calls = std::vector<std::string>;
using kelvo::testing::DriverFactory;
using kelvo::testing::WindowDriver;

class WindowFixture {
 protected:
  explicit WindowFixture(std::unique_ptr<WindowDriver> made) : driver(std::move(made)) {}

  std::unique_ptr<WindowDriver> driver;
  sim::MemoryBusStore store;
  sim::SimLibrary library{store, driver->GetClock()};
  RecordingSimpleIo io{library};
  toolkit::Application app{driver->GetBackend(), driver->GetClock()};
  std::unique_ptr<TForm1> form;

  // Creates Form1 (FormCreate and its first scan run) and shows it.
  void Open() {
    form = CreateMainWindow(app, io, u"V2.4");
    form->Show();
    driver->LetDueTimersRun();
  }
  void AddBoxes(std::initializer_list<std::u16string_view> aliases) {
    for (std::u16string_view alias : aliases) sim::AddBox(store.bus, alias);
  }

  sim::SimChip& Chip(std::size_t plugged) { return store.bus.chips.at(plugged); }
  bool IsOn(std::size_t plugged) { return Chip(plugged).PinLevel(3) == 1; }
  void SetOn(std::size_t plugged, bool on) { Chip(plugged).SetLatch(3, on); }
  void FailSelection(std::size_t plugged) {
    Chip(plugged).faults.insert({sim::Fault::Kind::kSelect});
  }

  Lines Log() const { return driver->MemoLines("Memo1"); }
  Lines Rows() const { return driver->Rows("ListBox1"); }
  int CurrentRow() const { return driver->CurrentRow("ListBox1"); }
  std::vector<int> SelectedRows() const { return driver->SelectedRows("ListBox1"); }
  std::u16string Text(const char* control) const { return driver->Text(control); }
  std::uint64_t NowMs() const { return driver->GetClock().NowMs(); }
  // Every state the log went through, newest last.
  std::vector<kelvo::testing::TimedLines> LogHistory() const {
    return driver->MemoHistory("Memo1");
  }
  // True when `line` stood in the log at some moment since `sinceMs`.
  bool LoggedSince(std::uint64_t sinceMs, std::u16string_view line) const {
    for (const auto& snapshot : LogHistory()) {
      if (snapshot.atMs >= sinceMs &&
          std::find(snapshot.lines.begin(), snapshot.lines.end(), line) != snapshot.lines.end()) {
        return true;
      }
    }
    return false;
  }
  // The driver's clock, for suites on virtual time only (...OnVirtualTime).
  VirtualClock& Virtual() const {
    auto* clock = dynamic_cast<VirtualClock*>(&driver->GetClock());
    if (clock == nullptr) throw std::logic_error("this suite runs on virtual time only");
    return *clock;
  }
  // The recorded calls named `function`, in order.
  Calls CallsOf(std::string_view function) const {
    Calls matching;
    for (const std::string& call : io.Calls()) {
      if (call.rfind(function, 0) == 0 && call[function.size()] == '(') matching.push_back(call);
    }
    return matching;
  }
  std::size_t Scans() const { return CallsOf("InitMCP2200").size(); }
};

// A window test run on every driver: INSTANTIATE_WINDOW_TESTS(Suite).
class WindowTest : public ::testing::TestWithParam<DriverFactory>, public WindowFixture {
 protected:
  WindowTest() : WindowFixture(GetParam().make()) {}
};

// A window test with cases, run on every driver for every case:
// INSTANTIATE_WINDOW_CASES(Prefix, Suite, cases...).
template <class Case>
class WindowCaseTest : public ::testing::TestWithParam<std::tuple<DriverFactory, Case>>,
                       public WindowFixture {
 protected:
  WindowCaseTest() : WindowFixture(std::get<0>(this->GetParam()).make()) {}
  static const Case& GetCase() { return std::get<1>(WindowCaseTest::GetParam()); }
};

// "<driver>_<n>" for a suite with cases.
struct DriverAndIndex {
  template <class ParamInfo>
  std::string operator()(const ParamInfo& info) const {
    return std::get<0>(info.param).name + "_" + std::to_string(info.index);
  }
};

// The window on the headless driver, for what only the headless backend
// records (every text a control was given, the message form as the model
// handed it over, fonts and metrics) and for the scripted event loop.
class HeadlessWindowTest : public ::testing::Test, public WindowFixture {
 protected:
  HeadlessWindowTest() : WindowFixture(std::make_unique<kelvo::testing::HeadlessDriver>()) {}
  kelvo::testing::HeadlessDriver& headless = static_cast<kelvo::testing::HeadlessDriver&>(*driver);
  toolkit::headless::HeadlessBackend& screen = headless.Screen();
  VirtualClock& clock = headless.Time();
};

}  // namespace kelvo::ui::testing

#define INSTANTIATE_WINDOW_TESTS(suite)                                                     \
  INSTANTIATE_TEST_SUITE_P(Drivers, suite,                                                  \
                           ::testing::ValuesIn(::kelvo::testing::RegisteredDrivers()),     \
                           ::kelvo::testing::DriverName())
#define INSTANTIATE_WINDOW_TESTS_ON_VIRTUAL_TIME(suite)                                     \
  INSTANTIATE_TEST_SUITE_P(Drivers, suite,                                                  \
                           ::testing::ValuesIn(::kelvo::testing::DriversOnVirtualTime()),  \
                           ::kelvo::testing::DriverName())
#define INSTANTIATE_WINDOW_CASES(prefix, suite, ...)                                        \
  INSTANTIATE_TEST_SUITE_P(                                                                 \
      prefix, suite,                                                                        \
      ::testing::Combine(::testing::ValuesIn(::kelvo::testing::RegisteredDrivers()),        \
                         ::testing::Values(__VA_ARGS__)),                                   \
      ::kelvo::ui::testing::DriverAndIndex())
#define INSTANTIATE_WINDOW_CASES_ON_VIRTUAL_TIME(prefix, suite, ...)                        \
  INSTANTIATE_TEST_SUITE_P(                                                                 \
      prefix, suite,                                                                        \
      ::testing::Combine(::testing::ValuesIn(::kelvo::testing::DriversOnVirtualTime()),     \
                         ::testing::Values(__VA_ARGS__)),                                   \
      ::kelvo::ui::testing::DriverAndIndex())
