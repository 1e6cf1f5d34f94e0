#pragma once
// Wraps an access library and records every call with its arguments and
// result, in order ("SelectDevice(0) = 0"), so that tests can assert the
// exact call sequences of the program.
#include <string>
#include <vector>

#include "device/simple_io.h"

namespace kelvo {

class RecordingSimpleIo final : public SimpleIo {
 public:
  explicit RecordingSimpleIo(SimpleIo& inner) : inner_(inner) {}

  const std::vector<std::string>& Calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }

  std::int32_t InitMCP2200(std::int32_t vendorId, std::int32_t productId) override;
  std::int32_t IsConnected() override;
  std::int32_t GetNoOfDevices() override;
  std::int32_t SelectDevice(DeviceIndex index) override;
  std::int32_t GetSelectedDevice() override;
  std::int32_t ReadEEPROM(std::int32_t address) override;
  std::int32_t WriteEEPROM(std::int32_t address, std::int32_t value) override;
  std::int32_t SetPin(std::int32_t pin) override;
  std::int32_t ClearPin(std::int32_t pin) override;
  std::int32_t ReadPinValue(std::int32_t pin) override;
  std::uint8_t ConfigureMCP2200(std::uint8_t ioMap, std::int32_t baudRate, std::int32_t rxLedMode,
                                std::int32_t txLedMode, bool flow, bool uload, bool sspnd,
                                bool invert) override;

 private:
  SimpleIo& inner_;
  std::vector<std::string> calls_;
};

}  // namespace kelvo
