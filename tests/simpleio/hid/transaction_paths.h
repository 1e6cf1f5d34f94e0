#pragma once
// The program's main paths on n emulated boxes, with the HID transactions
// (output reports, each with its reply if it has one) that they cost, next
// to the least their library calls allow: one report per EEPROM read, pin
// call and pin read.
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "device/alias_record.h"
#include "testing/emulated_hid_bus.h"
#include "simpleio/hid/hid_simple_io.h"
#include "testing/virtual_clock.h"
#include "tests/simpleio/hid/window_scan.h"

namespace kelvo::hid::testing {

struct PathCost {
  std::string path;
  int boxes;
  std::size_t transactions;
  std::size_t lowerBound;
  int opens;  // device opens (system calls, no USB traffic)
};

// Box i carries the alias "Box<i>"; the last one is the one looked for.
class CountedBoxes {
 public:
  explicit CountedBoxes(int count) {
    for (int i = 0; i < count; ++i) {
      sim::SimChip chip;
      const auto bytes = AliasRecord::FromStoredText(Alias(i)).Bytes();
      for (std::size_t b = 0; b < bytes.size(); ++b) chip.eeprom[kAliasTextFirstAddress + b] = bytes[b];
      bus.AddBox("/dev/hidraw" + std::to_string(i), u"", chip);
    }
  }
  static std::u16string Alias(int i) {
    const std::string text = "Box" + std::to_string(i);
    return {text.begin(), text.end()};
  }
  EmulatedHidBus bus;
  HidSimpleIo io{bus};
  VirtualClock clock;
};

template <typename Run>
PathCost Measure(const std::string& path, int boxes, std::size_t lowerBound, Run run) {
  CountedBoxes counted(boxes);
  run(counted);
  return {path, boxes, counted.bus.Transactions(), lowerBound, counted.bus.Opens()};
}

inline std::vector<PathCost> MainPathCosts(int n) {
  const auto count = static_cast<std::size_t>(n);
  const std::u16string last = CountedBoxes::Alias(n - 1);
  return {
      Measure("kelvousb-c ALIAS ein", n, 22 * count + 2,
              [&](CountedBoxes& c) { RunCommandLine(c.io, c.clock, last, u"ein"); }),
      Measure("kelvousb-c ALIAS status", n, 22 * count + 2,
              [&](CountedBoxes& c) { RunCommandLine(c.io, c.clock, last, u"status"); }),
      Measure("kelvousb-c ALL ein", n, 2 * count,
              [&](CountedBoxes& c) { RunCommandLine(c.io, c.clock, u"ALL", u"ein"); }),
      Measure("window scan", n, 22 * count + 1, [](CountedBoxes& c) { ScanLikeTheWindow(c.io); }),
  };
}

// SET Alias on one box: the 22 writes of the record, then the window's scan.
inline std::vector<PathCost> AliasWriteCosts(int n) {
  const auto count = static_cast<std::size_t>(n);
  return {
      Measure("alias write (22 bytes)", n, 22,
              [](CountedBoxes& c) {
                c.io.InitMCP2200(kKelvoVendorId, kKelvoProductId);
                c.io.SelectDevice(0);
                WriteAliasRecord(c.io, u"Werkbank-7");
              }),
      Measure("SET Alias with its scan", n, 22 + 22 * count + 1,
              [](CountedBoxes& c) {
                c.io.InitMCP2200(kKelvoVendorId, kKelvoProductId);
                if (c.io.SelectDevice(0) == 0) WriteAliasRecord(c.io, u"Werkbank-7");
                ScanLikeTheWindow(c.io);
              }),
      Measure("Config (ConfigureMCP2200)", n, 1,
              [](CountedBoxes& c) {
                c.io.InitMCP2200(kKelvoVendorId, kKelvoProductId);
                c.io.SelectDevice(0);
                c.io.ConfigureMCP2200(0xE7, 19200, 0, 0, false, true, false, true);
              }),
  };
}

}  // namespace kelvo::hid::testing
