#pragma once
// Emulated boxes behind our SimpleIO-UM, and the check every test ends with:
// only the five known commands reached a chip, never 0x01.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "device/alias_record.h"
#include "testing/emulated_hid_bus.h"
#include "simpleio/hid/hid_simple_io.h"

namespace kelvo::hid::testing {

inline sim::SimChip ChipWithAlias(std::u16string_view alias) {
  sim::SimChip chip;
  const auto bytes = AliasRecord::FromStoredText(alias).Bytes();
  for (std::size_t i = 0; i < bytes.size(); ++i) chip.eeprom[kAliasTextFirstAddress + i] = bytes[i];
  return chip;
}

inline std::string HidrawPath(int number) { return "/dev/hidraw" + std::to_string(number); }

inline std::vector<std::uint8_t> CommandsSent(const EmulatedHidBus& bus) {
  std::vector<std::uint8_t> commands;
  for (const JournalEntry& entry : bus.Journal()) commands.push_back(entry.report[0]);
  return commands;
}

class EmulatedBoxes : public ::testing::Test {
 protected:
  // Box i gets the path /dev/hidraw<i>.
  EmulatedBox& AddBox(const sim::SimChip& chip = sim::SimChip{}) {
    const int number = static_cast<int>(paths_.size());
    paths_.push_back(HidrawPath(number));
    return bus.AddBox(paths_.back(), u"SN" + std::u16string(1, static_cast<char16_t>(u'0' + number)), chip);
  }
  EmulatedBox& Box(int index) { return bus.Box(paths_.at(static_cast<std::size_t>(index))); }

  // Enumerates and selects `index`; the journal starts empty afterwards.
  void Select(DeviceIndex index) {
    io.InitMCP2200(kKelvoVendorId, kKelvoProductId);
    ASSERT_EQ(io.SelectDevice(index), 0);
    bus.ClearJournal();
  }

  void TearDown() override {
    const std::set<std::uint8_t> known{0x08, 0x10, 0x20, 0x40, 0x80};
    for (std::uint8_t command : CommandsSent(bus)) {
      EXPECT_TRUE(known.count(command)) << "command 0x" << std::hex << int{command} << " sent";
    }
    for (const std::string& path : paths_) {
      EXPECT_TRUE(bus.Box(path).firmware.UnknownCommands().empty()) << path;
    }
  }

  EmulatedHidBus bus;
  HidSimpleIo io{bus};

 private:
  std::vector<std::string> paths_;
};

}  // namespace kelvo::hid::testing
