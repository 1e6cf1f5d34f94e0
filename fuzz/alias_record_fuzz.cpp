// The alias record of a box's EEPROM: 22 arbitrary bytes read as the program
// reads them, and the record it writes for the alias it found (or for a
// typed text) read back again.
//
// Input: the 22 record bytes, one byte naming a read that fails (22 and
// above: none), then the typed text as UTF-16 (two bytes a unit).
#include <array>
#include <cstddef>
#include <cstdint>

#include "device/alias_record.h"
#include "fuzz/fuzz_support.h"
#include "text/text_rules.h"

namespace {

using kelvo::fuzz::Require;
constexpr std::size_t kRecordSize = kelvo::kAliasTextLength + 2;
using RecordBytes = std::array<std::uint8_t, kRecordSize>;

// An EEPROM that holds nothing but the record: any access outside 230..251
// breaks the property that the decoder stays inside the record.
class RecordOnlyEeprom final : public kelvo::SimpleIo {
 public:
  explicit RecordOnlyEeprom(const RecordBytes& bytes, std::size_t failingRead = kRecordSize)
      : bytes_(bytes), failingRead_(failingRead) {}

  std::int32_t ReadEEPROM(std::int32_t address) override {
    const std::size_t offset = Offset(address);
    ++reads_;
    return offset == failingRead_ ? -3 : bytes_[offset];
  }
  std::int32_t WriteEEPROM(std::int32_t address, std::int32_t value) override {
    Require(value >= 0 && value <= 0xFF, "only bytes are written");
    bytes_[Offset(address)] = static_cast<std::uint8_t>(value);
    return 0;
  }
  int Reads() const { return reads_; }

  std::int32_t InitMCP2200(std::int32_t, std::int32_t) override { return Unexpected(); }
  std::int32_t IsConnected() override { return Unexpected(); }
  std::int32_t GetNoOfDevices() override { return Unexpected(); }
  std::int32_t SelectDevice(kelvo::DeviceIndex) override { return Unexpected(); }
  std::int32_t GetSelectedDevice() override { return Unexpected(); }
  std::int32_t SetPin(std::int32_t) override { return Unexpected(); }
  std::int32_t ClearPin(std::int32_t) override { return Unexpected(); }
  std::int32_t ReadPinValue(std::int32_t) override { return Unexpected(); }
  std::uint8_t ConfigureMCP2200(std::uint8_t, std::int32_t, std::int32_t, std::int32_t, bool, bool,
                                bool, bool) override {
    return static_cast<std::uint8_t>(Unexpected());
  }

 private:
  static std::size_t Offset(std::int32_t address) {
    Require(address >= kelvo::kAliasTextFirstAddress &&
                address < kelvo::kAliasTextFirstAddress + static_cast<std::int32_t>(kRecordSize),
            "only the record's addresses are touched");
    return static_cast<std::size_t>(address - kelvo::kAliasTextFirstAddress);
  }
  static std::int32_t Unexpected() {
    Require(false, "the record is read and written through the EEPROM alone");
    return -1;
  }

  RecordBytes bytes_;
  std::size_t failingRead_;
  int reads_ = 0;
};

// What the record says, worked out here from its layout: valid when no text
// read failed and the sum of the 20 text bytes is the checksum.
kelvo::AliasReadResult Expected(const RecordBytes& bytes, std::size_t failingRead) {
  if (failingRead < kRecordSize) return {};
  unsigned sum = 0;
  std::u16string text;
  for (std::size_t i = 0; i < kelvo::kAliasTextLength; ++i) {
    sum += bytes[i];
    text += static_cast<char16_t>(bytes[i]);
  }
  if (256u * bytes[20] + bytes[21] != sum) return {};
  return {true, kelvo::Trim(text)};
}

kelvo::AliasReadResult WrittenAndReadBack(std::u16string_view typed) {
  RecordOnlyEeprom eeprom(RecordBytes{});
  Require(kelvo::WriteAliasRecord(eeprom, typed) == 0, "writing succeeds");
  return kelvo::ReadAliasRecord(eeprom);
}

bool FitsTheRecord(std::u16string_view text) {
  for (char16_t unit : text) {
    if (unit > 0xFF) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kRecordSize + 1) return 0;
  RecordBytes bytes{};
  for (std::size_t i = 0; i < kRecordSize; ++i) bytes[i] = data[i];
  const std::size_t failingRead = data[kRecordSize];

  RecordOnlyEeprom eeprom(bytes, failingRead);
  const kelvo::AliasReadResult read = kelvo::ReadAliasRecord(eeprom);
  const kelvo::AliasReadResult expected = Expected(bytes, failingRead);
  Require(read.valid == expected.valid && read.alias == expected.alias,
          "the decoded record is what its bytes say");
  Require(eeprom.Reads() <= static_cast<int>(kRecordSize), "each byte is read at most once");

  // The alias found is written back as the window's SET Alias writes it
  // typed; where writing keeps it as it is, it reads back the same.
  if (read.valid && kelvo::AliasTextToStore(read.alias) == read.alias) {
    const kelvo::AliasReadResult again = WrittenAndReadBack(read.alias);
    Require(again.valid && again.alias == read.alias, "a written alias reads back the same");
  }

  const std::u16string typed = kelvo::fuzz::Utf16Units(data + kRecordSize + 1, size - kRecordSize - 1);
  const std::u16string stored = kelvo::AliasTextToStore(typed);
  Require(!stored.empty() && stored.size() <= kelvo::kAliasTextLength, "1 to 20 units are stored");
  if (FitsTheRecord(stored)) {
    const kelvo::AliasReadResult back = WrittenAndReadBack(typed);
    Require(back.valid && back.alias == kelvo::Trim(stored), "a typed alias reads back as stored");
  }
  return 0;
}
