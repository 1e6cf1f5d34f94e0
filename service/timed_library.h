#pragma once
// The access library as the device thread calls it, with the time spent
// inside its calls added up on a steady clock: a face can then tell a
// client which part of a request's time the library took and which part
// was the service's own. Device thread only, like the library itself.
#include <cstdint>
#include <functional>
#include <string>

#include "device/device_identity_source.h"
#include "device/simple_io.h"

namespace kelvo::service {

// Nanoseconds on a steady clock; the system's steady clock when empty.
using SteadyNanoseconds = std::function<std::uint64_t()>;

class TimedLibrary final : public SimpleIo, public DeviceIdentitySource {
 public:
  // `identity` may be null (a library without the identity extension).
  TimedLibrary(SimpleIo& io, DeviceIdentitySource* identity, SteadyNanoseconds nowNs);

  // The time all calls so far took, in ns; the difference of two readings
  // is the time of the calls between them.
  std::uint64_t SpentNs() const { return spentNs_; }
  // This library's identity, timed too; nullptr when the library has none.
  DeviceIdentitySource* Identity() { return identity_ != nullptr ? this : nullptr; }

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
                                std::int32_t txLedMode, bool flow, bool uload, bool sspnd, bool invert) override;
  std::string SelectedDeviceId() override;

 private:
  // Runs `call` and adds its duration; returns what it returned.
  template <typename Call>
  auto Timed(Call call) {
    const std::uint64_t start = nowNs_();
    auto result = call();
    spentNs_ += nowNs_() - start;
    return result;
  }

  SimpleIo& io_;
  DeviceIdentitySource* identity_;
  SteadyNanoseconds nowNs_;
  std::uint64_t spentNs_ = 0;
};

}  // namespace kelvo::service
