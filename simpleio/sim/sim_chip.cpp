#include "simpleio/sim/sim_chip.h"

namespace kelvo::sim {

ChipConfig ConfigFromLibraryArguments(std::uint8_t ioMap, std::int32_t baudRate,
                                      std::int32_t rxLedMode, std::int32_t txLedMode,
                                      bool flow, bool uload, bool sspnd, bool invert,
                                      std::uint8_t keepDefaultOutputs) {
  ChipConfig config;
  config.ioMap = ioMap;
  config.altPins = static_cast<std::uint8_t>((sspnd ? 0x80 : 0) | (uload ? 0x40 : 0) |
                                             (rxLedMode != 0 ? 0x08 : 0) |
                                             (txLedMode != 0 ? 0x04 : 0));
  config.defaultOutputs = keepDefaultOutputs;
  config.altOptions = static_cast<std::uint8_t>((flow ? 0x01 : 0) | (invert ? 0x02 : 0));
  const std::int32_t divisor = baudRate > 0 ? 12000000 / baudRate - 1 : 0;
  config.baudDivisor = static_cast<std::uint16_t>(divisor < 0 ? 0 : (divisor > 0xFFFF ? 0xFFFF : divisor));
  return config;
}

}  // namespace kelvo::sim
