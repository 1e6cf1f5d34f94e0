/*
 * Both public functions turn ConfigureMCP2200 arguments into a ChipConfig through Apply. Apply
 * replaces ioMap and the divisor and rewrites only the bits in the two argument masks.
 * ConfigForLibraryCall checks the arguments and starts from the chip's current configuration.
 * ConfigFromLibraryArguments starts from zeroed option bytes and clamps the divisor instead of
 * refusing.
 */
#include "simpleio/sim/sim_chip.h"

namespace kelvo::sim {

namespace {

constexpr std::int32_t kChipClockHz = 12000000;
// The bits the arguments decide; all others are kept.
constexpr std::uint8_t kArgumentAltPins = 0x80 | 0x40 | 0x08 | 0x04;
// In altOptions, the arguments decide bit 0 flow, bit 1 invert, bit 6 TxLED toggle and bit 7 RxLED
// toggle.
constexpr std::uint8_t kArgumentAltOptions = 0x01 | 0x02 | 0x40 | 0x80;
constexpr std::int32_t kLedOff = 0;
constexpr std::int32_t kLedToggle = 2;

bool IsLedMode(std::int32_t mode) { return mode >= kLedOff && mode <= kLedToggle; }

std::uint8_t Bit(bool on, unsigned bit) { return static_cast<std::uint8_t>(on ? bit : 0u); }

ChipConfig Apply(const ChipConfig& current, std::uint8_t ioMap, std::uint16_t divisor,
                 std::int32_t rxLedMode, std::int32_t txLedMode, bool flow, bool uload, bool sspnd,
                 bool invert) {
  ChipConfig config = current;
  config.ioMap = ioMap;
  config.baudDivisor = divisor;
  // The LED pin bit is set for any mode but 0; a toggle adds the altOptions bit. Example: current
  // 0x40, uload true, sspnd false, rx 2, tx 0 gives altPins 0x48 and altOptions bit 0x80.
  config.altPins = static_cast<std::uint8_t>((current.altPins & ~kArgumentAltPins) | Bit(sspnd, 0x80) |
                                             Bit(uload, 0x40) | Bit(rxLedMode != kLedOff, 0x08) |
                                             Bit(txLedMode != kLedOff, 0x04));
  config.altOptions = static_cast<std::uint8_t>(
      (current.altOptions & ~kArgumentAltOptions) | Bit(flow, 0x01) | Bit(invert, 0x02) |
      Bit(txLedMode == kLedToggle, 0x40) | Bit(rxLedMode == kLedToggle, 0x80));
  return config;
}

}  // namespace

std::optional<ChipConfig> ConfigForLibraryCall(const ChipConfig& current, std::uint8_t ioMap,
                                               std::int32_t baudRate, std::int32_t rxLedMode,
                                               std::int32_t txLedMode, bool flow, bool uload,
                                               bool sspnd, bool invert) {
  if (baudRate <= 0 || !IsLedMode(rxLedMode) || !IsLedMode(txLedMode)) return std::nullopt;
  // Integer division truncates. 19200 Bd gives 625 - 1 = 624. 12000001 Bd gives -1, which is
  // refused. 183 Bd gives 65572, above 0xFFFF, which is refused; 184 Bd gives 65216, which is
  // accepted.
  const std::int32_t divisor = kChipClockHz / baudRate - 1;
  if (divisor < 0 || divisor > 0xFFFF) return std::nullopt;
  return Apply(current, ioMap, static_cast<std::uint16_t>(divisor), rxLedMode, txLedMode, flow, uload,
               sspnd, invert);
}

ChipConfig ConfigFromLibraryArguments(std::uint8_t ioMap, std::int32_t baudRate,
                                      std::int32_t rxLedMode, std::int32_t txLedMode,
                                      bool flow, bool uload, bool sspnd, bool invert,
                                      std::uint8_t keepDefaultOutputs) {
  ChipConfig only;
  // With both option bytes zeroed, only the bits the arguments decide can end up set.
  only.altPins = 0;
  only.altOptions = 0;
  only.defaultOutputs = keepDefaultOutputs;
  // Instead of refusing, a baud rate of 0 or less gives divisor 0, a divisor above 0xFFFF becomes
  // 0xFFFF, and -1 becomes 0.
  const std::int32_t divisor = baudRate > 0 ? kChipClockHz / baudRate - 1 : 0;
  return Apply(only, ioMap, static_cast<std::uint16_t>(divisor < 0 ? 0 : (divisor > 0xFFFF ? 0xFFFF : divisor)),
               rxLedMode, txLedMode, flow, uload, sspnd, invert);
}

}  // namespace kelvo::sim
