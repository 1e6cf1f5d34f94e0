/*
 * Turns the library's requests into 16-byte MCP2200 reports and back, with no I/O of its own. Each
 * encoder starts from Request, which sets only the command byte, and then fills the fields of that
 * one command. IsReplyTo is the single rule for matching a reply to its request, and
 * DecodeReadEeprom reuses it. SettingsFromLibraryArguments merges ConfigureMCP2200's arguments
 * into the settings that READ_ALL reported, so that CONFIGURE, which rewrites every register,
 * changes only what the caller asked for.
 */
#include "simpleio/hid/mcp2200_protocol.h"

namespace kelvo::hid {
namespace {

// Byte positions. READ_EE answers with the value one byte further on than
// WRITE_EE carries it: the chip's documented layout, easy to get wrong.
constexpr std::size_t kCommandByte = 0;
constexpr std::size_t kEepromAddressByte = 1;
constexpr std::size_t kWriteEepromValueByte = 2;
constexpr std::size_t kReadEepromValueByte = 3;
constexpr std::size_t kIoMapByte = 4;
constexpr std::size_t kAltPinsByte = 5;
constexpr std::size_t kDefaultOutputsByte = 6;
constexpr std::size_t kAltOptionsByte = 7;
constexpr std::size_t kBaudHighByte = 8;
constexpr std::size_t kBaudLowByte = 9;
constexpr std::size_t kPinLevelsByte = 10;
constexpr std::size_t kSetBitsByte = 11;
constexpr std::size_t kClearBitsByte = 12;

// The divisor's reference clock, used only by BaudDivisor.
constexpr std::int32_t kChipClockHz = 12000000;

// The bits SettingsFromLibraryArguments decides; all others are kept.
constexpr std::uint8_t kArgumentAltPins =
    kAltPinSuspend | kAltPinUsbConfigured | kAltPinRxLed | kAltPinTxLed;
constexpr std::uint8_t kArgumentAltOptions =
    kAltOptionFlowControl | kAltOptionInvertUart | kAltOptionTxToggle | kAltOptionRxToggle;

// Value-initialising the array zeroes all 16 bytes, so the bytes a command does not use are 0
// without each encoder writing them.
Report Request(CommandCode command) {
  Report report{};
  report[kCommandByte] = static_cast<std::uint8_t>(command);
  return report;
}

std::uint8_t CommandOf(const Report& report) { return report[kCommandByte]; }

// Any integer other than 0, 1 or 2 gives nullopt, so an unknown LED mode makes the whole
// configuration fail rather than become an unnamed enum value.
std::optional<LedMode> ToLedMode(std::int32_t mode) {
  switch (mode) {
    case static_cast<std::int32_t>(LedMode::kOff): return LedMode::kOff;
    case static_cast<std::int32_t>(LedMode::kPulse): return LedMode::kPulse;
    case static_cast<std::int32_t>(LedMode::kToggle): return LedMode::kToggle;
    default: return std::nullopt;
  }
}

std::uint8_t Bit(bool on, std::uint8_t bit) { return on ? bit : std::uint8_t{0}; }

}  // namespace

Report EncodeSetClearOutputs(std::uint8_t setBits, std::uint8_t clearBits) {
  Report report = Request(CommandCode::kSetClearOutputs);
  report[kSetBitsByte] = setBits;
  report[kClearBitsByte] = clearBits;
  return report;
}

Report EncodeConfigure(const ChipSettings& settings) {
  Report report = Request(CommandCode::kConfigure);
  report[kIoMapByte] = settings.ioMap;
  report[kAltPinsByte] = settings.altPins;
  report[kDefaultOutputsByte] = settings.defaultOutputs;
  report[kAltOptionsByte] = settings.altOptions;
  // High byte first: 9600 Bd gives divisor 1249 = 0x04E1, sent as 0x04 then 0xE1.
  report[kBaudHighByte] = static_cast<std::uint8_t>(settings.baudDivisor >> 8);
  report[kBaudLowByte] = static_cast<std::uint8_t>(settings.baudDivisor & 0xFF);
  return report;
}

Report EncodeReadEeprom(std::uint8_t address) {
  Report report = Request(CommandCode::kReadEeprom);
  report[kEepromAddressByte] = address;
  return report;
}

Report EncodeWriteEeprom(std::uint8_t address, std::uint8_t value) {
  Report report = Request(CommandCode::kWriteEeprom);
  report[kEepromAddressByte] = address;
  report[kWriteEepromValueByte] = value;
  return report;
}

Report EncodeReadAll() { return Request(CommandCode::kReadAll); }

bool IsReplyTo(const Report& request, const Report& reply) {
  if (CommandOf(reply) != CommandOf(request)) return false;
  // Only READ_EE replies carry something to compare beyond the command, so two replies to the same
  // other command cannot be told apart here.
  if (CommandOf(request) == static_cast<std::uint8_t>(CommandCode::kReadEeprom)) {
    return reply[kEepromAddressByte] == request[kEepromAddressByte];
  }
  return true;
}

std::optional<std::uint8_t> DecodeReadEeprom(const Report& reply, std::uint8_t address) {
  // Rebuilding the request for `address` keeps the match identical to the one AwaitReplyTo used.
  if (!IsReplyTo(EncodeReadEeprom(address), reply)) return std::nullopt;
  return reply[kReadEepromValueByte];
}

std::optional<ChipStatus> DecodeReadAll(const Report& reply) {
  if (CommandOf(reply) != static_cast<std::uint8_t>(CommandCode::kReadAll)) return std::nullopt;
  ChipStatus status;
  status.eepromAddress = reply[kEepromAddressByte];
  status.eepromValue = reply[kReadEepromValueByte];
  status.settings.ioMap = reply[kIoMapByte];
  status.settings.altPins = reply[kAltPinsByte];
  status.settings.defaultOutputs = reply[kDefaultOutputsByte];
  status.settings.altOptions = reply[kAltOptionsByte];
  // The reverse of EncodeConfigure's split: 0x04 and 0xE1 give 1249 again.
  status.settings.baudDivisor =
      static_cast<std::uint16_t>((reply[kBaudHighByte] << 8) | reply[kBaudLowByte]);
  status.pinLevels = reply[kPinLevelsByte];
  return status;
}

std::optional<std::uint16_t> BaudDivisor(std::int32_t baud) {
  if (baud <= 0) return std::nullopt;
  // Integer division truncates: 115200 Bd gives 12000000 / 115200 = 104, so divisor 103. Above 12
  // MBd the quotient is 0 and the divisor -1; at 183 Bd it is 65572, past 16 bits. Both are
  // refused.
  const std::int32_t divisor = kChipClockHz / baud - 1;
  if (divisor < 0 || divisor > 0xFFFF) return std::nullopt;
  return static_cast<std::uint16_t>(divisor);
}

std::optional<ChipSettings> SettingsFromLibraryArguments(std::uint8_t ioMap, std::int32_t baud,
                                                         std::int32_t rxLedMode,
                                                         std::int32_t txLedMode, bool flow,
                                                         bool uload, bool sspnd, bool invert,
                                                         const ChipSettings& current) {
  const std::optional<std::uint16_t> divisor = BaudDivisor(baud);
  const std::optional<LedMode> rxLed = ToLedMode(rxLedMode);
  const std::optional<LedMode> txLed = ToLedMode(txLedMode);
  if (!divisor || !rxLed || !txLed) return std::nullopt;

  // Copying `current` first keeps defaultOutputs and every bit outside the two argument masks
  // exactly as the chip holds them.
  ChipSettings settings = current;
  settings.ioMap = ioMap;
  settings.baudDivisor = *divisor;
  // Pulse and toggle both hand the LED pin to its alternate function; only kOff leaves it a
  // general-purpose pin.
  settings.altPins = static_cast<std::uint8_t>(
      (current.altPins & ~kArgumentAltPins) | Bit(sspnd, kAltPinSuspend) |
      Bit(uload, kAltPinUsbConfigured) | Bit(*rxLed != LedMode::kOff, kAltPinRxLed) |
      Bit(*txLed != LedMode::kOff, kAltPinTxLed));
  // Toggle is a separate option bit per LED: rx toggle with tx pulse sets both LED pin bits above
  // but only kAltOptionRxToggle here.
  settings.altOptions = static_cast<std::uint8_t>(
      (current.altOptions & ~kArgumentAltOptions) | Bit(flow, kAltOptionFlowControl) |
      Bit(invert, kAltOptionInvertUart) | Bit(*rxLed == LedMode::kToggle, kAltOptionRxToggle) |
      Bit(*txLed == LedMode::kToggle, kAltOptionTxToggle));
  return settings;
}

}  // namespace kelvo::hid
