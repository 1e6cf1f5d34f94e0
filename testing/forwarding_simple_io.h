/*
 * Implements every SimpleIo call by passing it to a wrapped library and returning the result
 * unchanged. A test subclass overrides single calls to change their results or count them. Each
 * non-overridden call goes straight to the same inner object.
 */
#pragma once
// An access library that passes every call on to another one. Tests derive
// from it and override only the calls whose behaviour they change.
#include "device/simple_io.h"

namespace kelvo::testing {

class ForwardingSimpleIo : public SimpleIo {
 public:
  // Only a reference is kept, so the inner library must live at least as long as this object.
  explicit ForwardingSimpleIo(SimpleIo& inner) : inner_(inner) {}

  std::int32_t InitMCP2200(std::int32_t v, std::int32_t p) override { return inner_.InitMCP2200(v, p); }
  std::int32_t IsConnected() override { return inner_.IsConnected(); }
  std::int32_t GetNoOfDevices() override { return inner_.GetNoOfDevices(); }
  std::int32_t SelectDevice(DeviceIndex i) override { return inner_.SelectDevice(i); }
  std::int32_t GetSelectedDevice() override { return inner_.GetSelectedDevice(); }
  std::int32_t ReadEEPROM(std::int32_t a) override { return inner_.ReadEEPROM(a); }
  std::int32_t WriteEEPROM(std::int32_t a, std::int32_t v) override { return inner_.WriteEEPROM(a, v); }
  std::int32_t SetPin(std::int32_t p) override { return inner_.SetPin(p); }
  std::int32_t ClearPin(std::int32_t p) override { return inner_.ClearPin(p); }
  std::int32_t ReadPinValue(std::int32_t p) override { return inner_.ReadPinValue(p); }
  // The eight arguments are passed on in the order received.
  std::uint8_t ConfigureMCP2200(std::uint8_t m, std::int32_t b, std::int32_t r, std::int32_t t, bool f,
                                bool u, bool s, bool i) override {
    return inner_.ConfigureMCP2200(m, b, r, t, f, u, s, i);
  }

 private:
  SimpleIo& inner_;
};

}  // namespace kelvo::testing
