/*
 * Decorates another SimpleIo: each method forwards to inner_, appends one formatted line built
 * from the method's name, its arguments and the result to calls_, and returns the result
 * unchanged. The line is added only after inner_ has returned, so calls_ lists calls in the order
 * they finished. Lines stay until ClearCalls.
 */
#include "testing/recording_simple_io.h"

#include "device/call_format.h"

namespace kelvo {

// The result comes from inner_ first, because the recorded line includes it.
std::int32_t RecordingSimpleIo::InitMCP2200(std::int32_t vendorId, std::int32_t productId) {
  const auto result = inner_.InitMCP2200(vendorId, productId);
  calls_.push_back(FormatCall("InitMCP2200", {vendorId, productId}, result));
  return result;
}

std::int32_t RecordingSimpleIo::IsConnected() {
  const auto result = inner_.IsConnected();
  calls_.push_back(FormatCall("IsConnected", {}, result));
  return result;
}

std::int32_t RecordingSimpleIo::GetNoOfDevices() {
  const auto result = inner_.GetNoOfDevices();
  calls_.push_back(FormatCall("GetNoOfDevices", {}, result));
  return result;
}

// The index goes into the record as the caller passed it. Whatever FormatCall makes of a
// DeviceIndex decides how it reads in the line.
std::int32_t RecordingSimpleIo::SelectDevice(DeviceIndex index) {
  const auto result = inner_.SelectDevice(index);
  calls_.push_back(FormatCall("SelectDevice", {index}, result));
  return result;
}

std::int32_t RecordingSimpleIo::GetSelectedDevice() {
  const auto result = inner_.GetSelectedDevice();
  calls_.push_back(FormatCall("GetSelectedDevice", {}, result));
  return result;
}

std::int32_t RecordingSimpleIo::ReadEEPROM(std::int32_t address) {
  const auto result = inner_.ReadEEPROM(address);
  calls_.push_back(FormatCall("ReadEEPROM", {address}, result));
  return result;
}

std::int32_t RecordingSimpleIo::WriteEEPROM(std::int32_t address, std::int32_t value) {
  const auto result = inner_.WriteEEPROM(address, value);
  calls_.push_back(FormatCall("WriteEEPROM", {address, value}, result));
  return result;
}

std::int32_t RecordingSimpleIo::SetPin(std::int32_t pin) {
  const auto result = inner_.SetPin(pin);
  calls_.push_back(FormatCall("SetPin", {pin}, result));
  return result;
}

std::int32_t RecordingSimpleIo::ClearPin(std::int32_t pin) {
  const auto result = inner_.ClearPin(pin);
  calls_.push_back(FormatCall("ClearPin", {pin}, result));
  return result;
}

std::int32_t RecordingSimpleIo::ReadPinValue(std::int32_t pin) {
  const auto result = inner_.ReadPinValue(pin);
  calls_.push_back(FormatCall("ReadPinValue", {pin}, result));
  return result;
}

// All eight arguments, including the four flags, are recorded in the order of the signature, so a
// test comparing lines checks the full setup passed to inner_.
std::uint8_t RecordingSimpleIo::ConfigureMCP2200(std::uint8_t ioMap, std::int32_t baudRate,
                                                 std::int32_t rxLedMode, std::int32_t txLedMode,
                                                 bool flow, bool uload, bool sspnd, bool invert) {
  const auto result =
      inner_.ConfigureMCP2200(ioMap, baudRate, rxLedMode, txLedMode, flow, uload, sspnd, invert);
  calls_.push_back(FormatCall("ConfigureMCP2200",
                              {ioMap, baudRate, rxLedMode, txLedMode, flow, uload, sspnd, invert},
                              result));
  // Returns the one-byte result from inner_ without change, as the other methods do with their
  // 32-bit results.
  return result;
}

}  // namespace kelvo
