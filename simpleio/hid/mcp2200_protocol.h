#pragma once
// The MCP2200's HID commands as 16-byte reports: building the requests and
// reading the replies. No I/O here. Byte 0 is always the command code; the
// chip has no report ID. Command 0x01 (rewrite the USB IDs and strings) is
// deliberately not known to this layer, so nothing can send it.
#include <array>
#include <cstdint>
#include <optional>

namespace kelvo::hid {

inline constexpr std::size_t kReportSize = 16;
using Report = std::array<std::uint8_t, kReportSize>;

enum class CommandCode : std::uint8_t {
  kSetClearOutputs = 0x08,
  kConfigure = 0x10,
  kReadEeprom = 0x20,
  kWriteEeprom = 0x40,
  kReadAll = 0x80,
};

inline constexpr int kPinCount = 8;
inline constexpr int kEepromSize = 256;

// Config_Alt_Pins: pins handed to their alternate function.
inline constexpr std::uint8_t kAltPinSuspend = 0x80;       // GP0 shows USB suspend
inline constexpr std::uint8_t kAltPinUsbConfigured = 0x40;  // GP1 shows USB configured
inline constexpr std::uint8_t kAltPinRxLed = 0x08;          // GP6 flashes on receive
inline constexpr std::uint8_t kAltPinTxLed = 0x04;          // GP7 flashes on transmit
// Config_Alt_Options.
inline constexpr std::uint8_t kAltOptionFlowControl = 0x01;  // RTS/CTS
inline constexpr std::uint8_t kAltOptionInvertUart = 0x02;
inline constexpr std::uint8_t kAltOptionTxToggle = 0x40;  // TxLED toggles instead of pulsing
inline constexpr std::uint8_t kAltOptionRxToggle = 0x80;  // RxLED toggles instead of pulsing

// The chip's non-volatile configuration, as CONFIGURE writes it and READ_ALL
// reports it.
struct ChipSettings {
  std::uint8_t ioMap = 0;           // bit set = input
  std::uint8_t altPins = 0;         // kAltPin* bits
  std::uint8_t defaultOutputs = 0;  // output levels after power-up and after CONFIGURE
  std::uint8_t altOptions = 0;      // kAltOption* bits, bit 5 the LED blink speed
  std::uint16_t baudDivisor = 0;    // 12 MHz / baud - 1
  bool operator==(const ChipSettings&) const = default;
};

// What READ_ALL reports besides the configuration.
struct ChipStatus {
  ChipSettings settings;
  std::uint8_t eepromAddress = 0;
  std::uint8_t eepromValue = 0;
  std::uint8_t pinLevels = 0;  // bit p = level of GP p, input or output
};

// The 16 bytes of each request; bytes a command does not use are 0.
Report EncodeSetClearOutputs(std::uint8_t setBits, std::uint8_t clearBits);
Report EncodeConfigure(const ChipSettings& settings);
Report EncodeReadEeprom(std::uint8_t address);
Report EncodeWriteEeprom(std::uint8_t address, std::uint8_t value);
Report EncodeReadAll();

// True when `reply` answers `request`: same command code and, for READ_EE,
// the same address. Anything else is a late answer to an earlier request.
bool IsReplyTo(const Report& request, const Report& reply);

// The EEPROM byte of a READ_EE reply (byte 3), or nullopt when `reply` is no
// READ_EE reply for `address`.
std::optional<std::uint8_t> DecodeReadEeprom(const Report& reply, std::uint8_t address);
// The fields of a READ_ALL reply, or nullopt when `reply` is no READ_ALL reply.
std::optional<ChipStatus> DecodeReadAll(const Report& reply);

// 12 000 000 / baud - 1, or nullopt for a rate the divisor cannot express
// (0 or negative, above 12 MBd, or below 184 Bd).
std::optional<std::uint16_t> BaudDivisor(std::int32_t baud);

// LED modes of ConfigureMCP2200's RxLEDMode and TxLEDMode.
enum class LedMode : std::int32_t {
  kOff = 0,     // the pin stays a general-purpose pin
  kPulse = 1,   // the pin flashes the LED while data flows
  kToggle = 2,  // the pin changes its level with every transfer
};

// The arguments of the access library's ConfigureMCP2200 applied to the
// chip's `current` settings: ioMap and the baud divisor replaced, the LED,
// USB-configured and suspend pins and the flow-control, invert and toggle
// options set from the arguments, every other bit and the default outputs
// kept. nullopt when the baud rate or an LED mode is not valid.
std::optional<ChipSettings> SettingsFromLibraryArguments(std::uint8_t ioMap, std::int32_t baud,
                                                         std::int32_t rxLedMode,
                                                         std::int32_t txLedMode, bool flow,
                                                         bool uload, bool sspnd, bool invert,
                                                         const ChipSettings& current);

}  // namespace kelvo::hid
