#pragma once
// The main window on the headless backend and the virtual clock, over
// simulated boxes reached through the simulated access library; every
// library call is recorded on the way.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/recording_simple_io.h"
#include "simpleio/sim/bus_store.h"
#include "simpleio/sim/sim_bus.h"
#include "simpleio/sim/sim_library.h"
#include "toolkit/application.h"
#include "testing/headless/headless_backend.h"
#include "testing/virtual_clock.h"
#include "ui/main_window.h"

namespace kelvo::ui::testing {

using Lines = std::vector<std::u16string>;
using Calls = std::vector<std::string>;

class WindowTest : public ::testing::Test {
 protected:
  VirtualClock clock;
  sim::MemoryBusStore store;
  sim::SimLibrary library{store, clock};
  RecordingSimpleIo io{library};
  toolkit::headless::HeadlessBackend screen{clock};
  toolkit::Application app{screen, clock};
  std::unique_ptr<TForm1> form;

  // Creates Form1 (FormCreate and its first scan run) and shows it.
  void Open() {
    form = CreateMainWindow(app, io, u"V2.4");
    form->Show();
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

  const Lines& Log() const { return screen.Native("Memo1").lines; }
  const Lines& Rows() const { return screen.Native("ListBox1").rows; }
  int CurrentRow() const { return screen.Native("ListBox1").currentRow; }
  const std::vector<int>& SelectedRows() const { return screen.Native("ListBox1").selectedRows; }
  const std::u16string& Text(const char* control) const { return screen.Native(control).text; }
  // Every state the log went through, newest last.
  const std::vector<toolkit::headless::LinesSnapshot>& LogHistory() const {
    return screen.Native("Memo1").linesHistory;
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

}  // namespace kelvo::ui::testing
