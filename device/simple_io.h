#pragma once
// The seam to the MCP2200 access library. The library keeps one selected
// device; the pin, EEPROM and configuration calls act on it. Every result is
// passed through as the library returned it: callers decide what a code means.
#include <cstdint>

namespace kelvo {

using DeviceIndex = std::int32_t;

inline constexpr std::int32_t kKelvoVendorId = 0x04D8;
inline constexpr std::int32_t kKelvoProductId = 0x00DF;

class SimpleIo {
 public:
  virtual ~SimpleIo() = default;

  // Enumerates the chips with this vendor and product ID. Result unused.
  virtual std::int32_t InitMCP2200(std::int32_t vendorId, std::int32_t productId) = 0;
  // Connection query of the selected device. Result unused.
  //
  // The bare IsConnected() calls all over cli/ and ui/, whose results are
  // thrown away, are not leftovers: each one is a step of the call sequence
  // that the library sees (before and after a selection, around a switch),
  // the sequence that the journal of the simulated boxes shows and that the
  // tests pin call by call. Removing or moving one changes what a real
  // box's library is asked, in which order.
  virtual std::int32_t IsConnected() = 0;
  // Number of chips found by the last enumeration; 0 or less means none.
  virtual std::int32_t GetNoOfDevices() = 0;
  // 0 = selected; any other value is a failure code.
  virtual std::int32_t SelectDevice(DeviceIndex index) = 0;
  // Index of the selected device.
  virtual std::int32_t GetSelectedDevice() = 0;
  // 0..255 is the byte; negative is a failure.
  virtual std::int32_t ReadEEPROM(std::int32_t address) = 0;
  // 0 = written; any other value is a failure code.
  virtual std::int32_t WriteEEPROM(std::int32_t address, std::int32_t value) = 0;
  // Drive a pin high / low. Result unused.
  virtual std::int32_t SetPin(std::int32_t pin) = 0;
  virtual std::int32_t ClearPin(std::int32_t pin) = 0;
  // Pin level as the library reports it (callers compare it with 0 and 1).
  virtual std::int32_t ReadPinValue(std::int32_t pin) = 0;
  // Writes the chip configuration; success only when the result is 1.
  virtual std::uint8_t ConfigureMCP2200(std::uint8_t ioMap, std::int32_t baudRate,
                                        std::int32_t rxLedMode, std::int32_t txLedMode,
                                        bool flow, bool uload, bool sspnd,
                                        bool invert) = 0;
};

}  // namespace kelvo
