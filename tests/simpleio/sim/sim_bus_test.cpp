// Boxes as the test helpers plug them in: record bytes, ids, configuration.
#include <gtest/gtest.h>

#include <numeric>

#include "device/alias_record.h"
#include "simpleio/sim/sim_bus.h"
#include "simpleio/sim/sim_library.h"
#include "testing/virtual_clock.h"

namespace kelvo::sim {
namespace {

// The alias record takes the 22 EEPROM bytes from 230 up to 252: 20 bytes of characters and then 2
// bytes of checksum.
std::vector<int> RecordBytes(const SimChip& chip) {
  return std::vector<int>(chip.eeprom.begin() + 230, chip.eeprom.begin() + 252);
}

TEST(SimBus, AddBoxStoresTheAliasOneBytePerCharacterWithItsChecksum) {
  SimBus bus;
  const SimChip& chip = AddBox(bus, u"Büro-KL3");
  std::vector<int> expected = {'B', 0xFC, 'r', 'o', '-', 'K', 'L', '3'};
  expected.resize(20, 0);
  // The sum of the 20 bytes is 66 + 252 + 114 + 111 + 45 + 75 + 76 + 51 = 790, stored as 790 / 256
  // = 3 and 790 % 256 = 22.
  const int sum = std::accumulate(expected.begin(), expected.end(), 0);
  expected.push_back(sum / 256);
  expected.push_back(sum % 256);
  EXPECT_EQ(RecordBytes(chip), expected);
  EXPECT_EQ(sum, 790);
}

TEST(SimBus, EmptyRecordIsTwentyTwoZeroBytes) {
  SimBus bus;
  EXPECT_EQ(RecordBytes(AddBoxWithEmptyRecord(bus)), std::vector<int>(22, 0));
}

TEST(SimBus, RecordsReadAsTheProgramReadsThem) {
  MemoryBusStore store;
  AddBox(store.bus, u"Lager 2");
  AddBoxWithEmptyRecord(store.bus);
  AddBoxWithInvalidRecord(store.bus);
  VirtualClock clock;
  SimLibrary library(store, clock);
  library.InitMCP2200(kKelvoVendorId, kKelvoProductId);
  // The library reads three records: an alias, an empty valid record and an invalid one, each as
  // ReadAliasRecord reports it.
  const std::vector<AliasReadResult> expected = {{true, u"Lager 2"}, {true, u""}, {false, u""}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(library.SelectDevice(static_cast<DeviceIndex>(i)), 0);
    const AliasReadResult record = ReadAliasRecord(library);
    EXPECT_EQ(record.valid, expected[i].valid) << "box " << i;
    EXPECT_EQ(record.alias, expected[i].alias) << "box " << i;
  }
}

TEST(SimBus, NewBoxIsConfiguredAsABoxNeedsWithBothPinsLow) {
  SimBus bus;
  const SimChip& chip = AddBox(bus, u"x");
  EXPECT_EQ(chip.vendorId, 0x04D8);
  EXPECT_EQ(chip.productId, 0x00DF);
  // 0b11100111 is 231, the io-map value that the formatted bus files carry.
  EXPECT_EQ(chip.config, ConfigFromLibraryArguments(0b11100111, 19200, 0, 0, false, true, false,
                                                    true, 0));
  EXPECT_EQ(chip.PinRead(3), 0);
  EXPECT_EQ(chip.PinRead(4), 0);
}

TEST(SimBus, IdsAreNeverGivenTwice) {
  SimBus bus;
  const std::uint64_t first = AddBox(bus, u"a").id;
  const std::uint64_t second = AddBox(bus, u"b").id;
  // The removed box's id is not reused: the third box gets a new one, and looking up the removed
  // id finds nothing.
  bus.chips.pop_back();
  const std::uint64_t third = AddBox(bus, u"c").id;
  EXPECT_NE(first, second);
  EXPECT_NE(third, second);
  EXPECT_NE(third, first);
  EXPECT_EQ(FindChip(bus, second), nullptr);
  ASSERT_NE(FindChip(bus, third), nullptr);
  EXPECT_EQ(FindChip(bus, third)->eeprom[230], 'c');
}

TEST(SimBus, SerialsFollowTheIdsAndAreNeverGivenTwice) {
  const std::pair<std::uint64_t, const char*> serials[] = {
      {1, "SIM-000001"}, {42, "SIM-000042"}, {999999, "SIM-999999"}, {1000000, "SIM-1000000"},
      {18446744073709551615u, "SIM-18446744073709551615"}};
  // Ids are zero-padded to six digits, longer ids are written in full, and even the largest 64-bit
  // id becomes a serial.
  for (const auto& [id, serial] : serials) EXPECT_EQ(SerialForChip(id), serial) << id;

  SimBus bus;
  EXPECT_EQ(AddBox(bus, u"a").serial, "SIM-000001");
  EXPECT_EQ(AddBoxWithEmptyRecord(bus).serial, "SIM-000002");
  bus.chips.pop_back();
  // After box 2 is removed, the next box still gets SIM-000003, because serials follow ids.
  EXPECT_EQ(AddBoxWithInvalidRecord(bus).serial, "SIM-000003") << "the unplugged box's serial stays its own";
}

}  // namespace
}  // namespace kelvo::sim
