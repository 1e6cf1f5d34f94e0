/*
 * Stands in for the SimpleIo access library, holding its state in plain public fields that a test
 * sets directly. Every per-box call goes to the box in `selected`, and returns -1 while nothing is
 * selected. Per-box sets and maps inject failures: reads that fail, writes that return a chosen
 * result, selects that fail, and a configure result. Enumeration reports the box count only after
 * InitMCP2200 has run, unless `enumerationFailure` overrides it.
 */
#pragma once
// A small scriptable stand-in for the access library: boxes with an EEPROM,
// pin latches, forced pin reads and injected failures. Numbering is fixed by
// the order of `boxes`; `unplugged` boxes are counted but cannot be selected.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "device/alias_record.h"
#include "device/simple_io.h"

namespace kelvo::testing {

struct FakeBox {
  // Stored as library-sized ints, so a test can put values into a byte cell that are out of byte
  // range.
  std::array<std::int32_t, 256> eeprom{};
  std::uint8_t latches = 0;
  std::map<int, std::int32_t> forcedReads;  // pin -> value ReadPinValue returns
  std::set<int> failingReads;              // addresses whose ReadEEPROM fails
  // A failing write returns this value and leaves the byte unchanged.
  std::map<int, std::int32_t> failingWrites;  // address -> WriteEEPROM result
  bool selectFails = false;
  std::uint8_t configureResult = 1;

  // Writes the record's bytes into the EEPROM, starting at address 230.
  static FakeBox WithAlias(std::u16string_view alias) {
    FakeBox box;
    const auto bytes = AliasRecord::FromStoredText(alias).Bytes();
    for (std::size_t i = 0; i < bytes.size(); ++i) box.eeprom[230 + i] = bytes[i];
    return box;
  }
  // Starts from a box that already holds a record, then overwrites address 250 with 0xAA.
  static FakeBox WithInvalidRecord() {
    FakeBox box = WithAlias(u"kaputt");
    box.eeprom[250] = 0xAA;
    return box;
  }
  bool PinHigh(int pin) const { return (latches >> pin) & 1; }
};

class FakeBoxes final : public SimpleIo {
 public:
  std::vector<FakeBox> boxes;
  std::int32_t selected = -1;
  bool initialised = false;
  std::int32_t enumerationFailure = 0;  // GetNoOfDevices' result while set (a library that cannot look)

  // One box, enumerated and selected, as the record and switch operations
  // expect to find it.
  static FakeBoxes WithSelectedBox(FakeBox box) {
    FakeBoxes io;
    io.boxes.push_back(std::move(box));
    // Set before selecting, so that GetNoOfDevices reports the box and does not report 0.
    io.initialised = true;
    io.SelectDevice(0);
    return io;
  }

  // Precondition: HasSelection(); with selected == -1 the index is out of range.
  FakeBox& Selected() { return boxes[static_cast<std::size_t>(selected)]; }
  bool HasSelection() const { return selected >= 0; }

  std::int32_t InitMCP2200(std::int32_t, std::int32_t) override {
    initialised = true;
    return 0;
  }
  // Reports 1 whenever some box is selected, whatever the selected box's state.
  std::int32_t IsConnected() override { return HasSelection() ? 1 : 0; }
  std::int32_t GetNoOfDevices() override {
    // A non-zero failure wins even before InitMCP2200 has run.
    if (enumerationFailure != 0) return enumerationFailure;
    return initialised ? static_cast<std::int32_t>(boxes.size()) : 0;
  }
  std::int32_t SelectDevice(DeviceIndex index) override {
    if (index < 0 || index >= static_cast<std::int32_t>(boxes.size())) return -1;
    // A failing select keeps the earlier selection.
    if (boxes[static_cast<std::size_t>(index)].selectFails) return -2;
    selected = index;
    return 0;
  }
  std::int32_t GetSelectedDevice() override { return selected; }
  std::int32_t ReadEEPROM(std::int32_t address) override {
    if (!HasSelection() || address < 0 || address > 255) return -1;
    // An injected failure answers -5; bad addresses or no selection answer -1 first.
    if (Selected().failingReads.count(address)) return -5;
    return Selected().eeprom[static_cast<std::size_t>(address)];
  }
  std::int32_t WriteEEPROM(std::int32_t address, std::int32_t value) override {
    if (!HasSelection() || address < 0 || address > 255) return -1;
    auto failure = Selected().failingWrites.find(address);
    if (failure != Selected().failingWrites.end()) return failure->second;
    Selected().eeprom[static_cast<std::size_t>(address)] = value;
    return 0;
  }
  std::int32_t SetPin(std::int32_t pin) override { return Latch(pin, true); }
  std::int32_t ClearPin(std::int32_t pin) override { return Latch(pin, false); }
  std::int32_t ReadPinValue(std::int32_t pin) override {
    if (!HasSelection()) return -1;
    auto forced = Selected().forcedReads.find(pin);
    // A forced value is returned exactly as set, even a value other than 0 or 1.
    if (forced != Selected().forcedReads.end()) return forced->second;
    return Selected().PinHigh(pin) ? 1 : 0;
  }
  std::uint8_t ConfigureMCP2200(std::uint8_t, std::int32_t, std::int32_t, std::int32_t, bool, bool,
                                bool, bool) override {
    // Ignores every setting it is given; only the box's configureResult decides the answer.
    return HasSelection() ? Selected().configureResult : 0;
  }

 private:
  std::int32_t Latch(std::int32_t pin, bool high) {
    if (!HasSelection()) return -1;
    const auto bit = static_cast<std::uint8_t>(1u << pin);
    // Starting from latches 0x01, SetPin(3) gives 0x09 and ClearPin(0) then gives 0x08.
    Selected().latches =
        high ? static_cast<std::uint8_t>(Selected().latches | bit) : static_cast<std::uint8_t>(Selected().latches & ~bit);
    return 0;
  }
};

}  // namespace kelvo::testing
