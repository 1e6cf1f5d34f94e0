/*
 * Forwards each library call to io_, and the identity call to identity_, through Timed. Timed
 * reads nowNs_ before and after the call and adds the difference to spentNs_. A face takes SpentNs
 * before and after a request and subtracts the two readings to get the library's share. The clock
 * is passed in, so tests can supply their own readings.
 */
#include "service/timed_library.h"

#include <chrono>

namespace kelvo::service {
namespace {

// Nanoseconds since the steady clock's epoch; only differences between two readings are used, so
// the epoch itself never matters.
std::uint64_t SteadyNowNs() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

}  // namespace

// An empty nowNs falls back to SteadyNowNs, so a caller without a test clock can pass an empty
// function.
TimedLibrary::TimedLibrary(SimpleIo& io, DeviceIdentitySource* identity, SteadyNanoseconds nowNs)
    : io_(io), identity_(identity), nowNs_(nowNs ? std::move(nowNs) : SteadyNanoseconds(SteadyNowNs)) {}

std::int32_t TimedLibrary::InitMCP2200(std::int32_t vendorId, std::int32_t productId) {
  return Timed([&] { return io_.InitMCP2200(vendorId, productId); });
}
std::int32_t TimedLibrary::IsConnected() {
  return Timed([&] { return io_.IsConnected(); });
}
std::int32_t TimedLibrary::GetNoOfDevices() {
  return Timed([&] { return io_.GetNoOfDevices(); });
}
std::int32_t TimedLibrary::SelectDevice(DeviceIndex index) {
  return Timed([&] { return io_.SelectDevice(index); });
}
std::int32_t TimedLibrary::GetSelectedDevice() {
  return Timed([&] { return io_.GetSelectedDevice(); });
}
std::int32_t TimedLibrary::ReadEEPROM(std::int32_t address) {
  return Timed([&] { return io_.ReadEEPROM(address); });
}
std::int32_t TimedLibrary::WriteEEPROM(std::int32_t address, std::int32_t value) {
  return Timed([&] { return io_.WriteEEPROM(address, value); });
}
std::int32_t TimedLibrary::SetPin(std::int32_t pin) {
  return Timed([&] { return io_.SetPin(pin); });
}
std::int32_t TimedLibrary::ClearPin(std::int32_t pin) {
  return Timed([&] { return io_.ClearPin(pin); });
}
std::int32_t TimedLibrary::ReadPinValue(std::int32_t pin) {
  return Timed([&] { return io_.ReadPinValue(pin); });
}
std::uint8_t TimedLibrary::ConfigureMCP2200(std::uint8_t ioMap, std::int32_t baudRate, std::int32_t rxLedMode,
                                            std::int32_t txLedMode, bool flow, bool uload, bool sspnd,
                                            bool invert) {
  return Timed([&] { return io_.ConfigureMCP2200(ioMap, baudRate, rxLedMode, txLedMode, flow, uload, sspnd, invert); });
}
// With no identity source the answer is an empty string, and the short time of that call is still
// added to spentNs_.
std::string TimedLibrary::SelectedDeviceId() {
  return Timed([&] { return identity_ != nullptr ? identity_->SelectedDeviceId() : std::string(); });
}

}  // namespace kelvo::service
