#pragma once
// One simulated MCP2200 as a box holds it: 256 bytes of EEPROM, the eight GP
// pins with their directions and output latches, the configuration last
// written, and the faults a test has injected. Plain data, no I/O.
#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace kelvo::sim {

inline constexpr int kPinCount = 8;
inline constexpr int kEepromSize = 256;

// The chip's configuration registers, as CONFIGURE and READ_ALL carry them.
struct ChipConfig {
  std::uint8_t ioMap = 0xE7;           // bit set = input; pins 3 and 4 are outputs
  std::uint8_t altPins = 0x40;         // bit 7 SSPND, 6 USBCFG, 3 RxLED, 2 TxLED
  std::uint8_t defaultOutputs = 0x00;  // output latches after power-up or CONFIGURE
  std::uint8_t altOptions = 0x02;      // bit 0 RTS/CTS flow control, bit 1 invert UART
  std::uint16_t baudDivisor = 624;     // 12 MHz / baud - 1; 624 is 19200 baud
  bool operator==(const ChipConfig&) const = default;
};

// The configuration that ConfigureMCP2200's arguments stand for, on a chip
// that held `current`: ioMap and the baud divisor replaced, the suspend,
// USB-configured and LED pins and the flow-control, invert and LED toggle
// options set from the arguments, every other bit and the default outputs
// kept, as the real chip library does. LED modes: 0 = the pin stays a GPIO,
// 1 = it pulses the LED, 2 = it toggles. nullopt for an LED mode outside
// 0..2 or a baud rate the divisor cannot express (0 or less, above 12 MBd,
// below 184 Bd).
std::optional<ChipConfig> ConfigForLibraryCall(const ChipConfig& current, std::uint8_t ioMap,
                                               std::int32_t baudRate, std::int32_t rxLedMode,
                                               std::int32_t txLedMode, bool flow, bool uload,
                                               bool sspnd, bool invert);

// ConfigForLibraryCall on a chip that held only `keepDefaultOutputs`, for
// arguments known to be valid (the divisor clamped otherwise).
ChipConfig ConfigFromLibraryArguments(std::uint8_t ioMap, std::int32_t baudRate,
                                      std::int32_t rxLedMode, std::int32_t txLedMode,
                                      bool flow, bool uload, bool sspnd, bool invert,
                                      std::uint8_t keepDefaultOutputs);

// A call that a test has made fail for this chip.
struct Fault {
  enum class Kind { kSelect, kRead, kWrite, kConfigure };
  Kind kind;
  int address = -1;  // for kRead and kWrite
  auto operator<=>(const Fault&) const = default;
};

struct SimChip {
  std::uint64_t id = 0;  // stable identity on the bus, never reused
  std::string serial;    // the box's serial number, given by the bus tool (SerialForChip)
  std::int32_t vendorId = 0x04D8;
  std::int32_t productId = 0x00DF;
  std::array<std::uint8_t, kEepromSize> eeprom{};
  ChipConfig config;
  std::uint8_t latches = 0;                 // output register
  std::uint8_t inputs = 0;                  // levels applied to input pins from outside
  std::array<std::optional<std::int32_t>, kPinCount> forcedReads{};  // what ReadPinValue returns instead
  std::set<Fault> faults;

  bool HasFault(Fault::Kind kind, int address = -1) const {
    return faults.count(Fault{kind, address}) != 0;
  }
  // The level a pin shows: the latch for outputs, the outside level for inputs.
  int PinLevel(int pin) const {
    const bool isInput = (config.ioMap >> pin) & 1;
    return ((isInput ? inputs : latches) >> pin) & 1;
  }
  // What reading the pin returns: a forced value, else its level.
  std::int32_t PinRead(int pin) const {
    if (forcedReads[pin]) return *forcedReads[pin];
    return PinLevel(pin);
  }
  void SetLatch(int pin, bool high) {
    const auto bit = static_cast<std::uint8_t>(1u << pin);
    latches = high ? static_cast<std::uint8_t>(latches | bit) : static_cast<std::uint8_t>(latches & ~bit);
  }
  bool operator==(const SimChip&) const = default;
};

}  // namespace kelvo::sim
