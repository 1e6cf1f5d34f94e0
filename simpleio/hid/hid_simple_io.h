#pragma once
// The access library's behaviour on real MCP2200 chips: enumeration in a
// stable order, one selected (opened) device, and every call turned into the
// chip's HID reports. Results are the codes of hid_result_codes.h.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "device/simple_io.h"
#include "simpleio/hid/hid_result_codes.h"
#include "simpleio/hid/hid_transport.h"
#include "simpleio/hid/mcp2200_protocol.h"

namespace kelvo::hid {

class HidSimpleIo final : public SimpleIo {
 public:
  // `settleClock` waits for a chip to apply CONFIGURE or WRITE_EE before
  // the read-back is asked again; without one it is asked again at once.
  explicit HidSimpleIo(HidBus& bus, Clock* settleClock = nullptr) : bus_(bus), settleClock_(settleClock) {}

  // Closes the selected device and enumerates the matching HID devices,
  // sorted by path. Returns 0 (the number found is GetNoOfDevices).
  std::int32_t InitMCP2200(std::int32_t vendorId, std::int32_t productId) override;
  // 1 while the selected device is open and no call has found it gone, else
  // 0. Sends nothing to the device.
  std::int32_t IsConnected() override;
  // The number of devices found by the last InitMCP2200 (0 before the first).
  std::int32_t GetNoOfDevices() override;
  // Closes the selected device and opens device `index`: 0 on success, else
  // kHidIndexOutOfRange, kHidCannotOpen or kHidPermissionDenied, and then no
  // device is selected.
  std::int32_t SelectDevice(DeviceIndex index) override;
  // The index of the selected device, -1 when none is selected.
  std::int32_t GetSelectedDevice() override;
  // The byte 0..255 at `address`, or a negative code (also for an address
  // outside 0..255).
  std::int32_t ReadEEPROM(std::int32_t address) override;
  // Writes the byte and reads it back: 0 when the chip holds `value`, else a
  // negative code (kHidWriteNotConfirmed when the read-back differs, also
  // after the settling time).
  std::int32_t WriteEEPROM(std::int32_t address, std::int32_t value) override;
  // Drive GP `pin` (0..7) high / low: 0 on success, else a negative code.
  std::int32_t SetPin(std::int32_t pin) override;
  std::int32_t ClearPin(std::int32_t pin) override;
  // The level of GP `pin` as 0 or 1, or a negative code.
  std::int32_t ReadPinValue(std::int32_t pin) override;
  // Writes the configuration (LED modes: LedMode in mcp2200_protocol.h),
  // keeping the default outputs and the levels of GP3 and GP4, which are put
  // back whenever CONFIGURE was sent. 1 when the chip reads back the new
  // configuration (also after the settling time) and the pins are restored,
  // else 0.
  std::uint8_t ConfigureMCP2200(std::uint8_t ioMap, std::int32_t baudRate,
                                std::int32_t rxLedMode, std::int32_t txLedMode, bool flow,
                                bool uload, bool sspnd, bool invert) override;

  // The identity extension: the selected device's USB serial number (UTF-8)
  // when it has one that no other device of the last InitMCP2200 shares,
  // else its path; empty when none is selected or it was found gone.
  // Sends nothing to the device.
  std::string SelectedDeviceId() const;

  // The reply-time extension: how long each request waits for its reply
  // from now on, 1..kReplyTimeoutMs; kHidOk, or kHidArgumentOutOfRange with
  // the wait unchanged. Sends nothing to the device.
  std::int32_t SetReplyTimeout(std::int32_t milliseconds);

  // The devices of the last InitMCP2200, in index order.
  const std::vector<HidDeviceInfo>& Devices() const { return devices_; }
  // All eight pin levels of the selected device (bit p = GP p) in one
  // READ_ALL, or a negative code.
  std::int32_t ReadPinLevels();

 private:
  enum class Check { kApplied, kNotApplied };

  // Holds the selected device against other processes while alive; nested
  // holds of one call share the outermost one.
  class Hold {
   public:
    explicit Hold(HidSimpleIo& io);
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    // kHidOk while held, else the failure (kHidDeviceBusy and the like).
    std::int32_t Result() const { return result_; }

   private:
    HidSimpleIo& io_;
    std::int32_t result_;
  };

  std::int32_t Query(const Report& request, Report& reply);
  std::int32_t AwaitReplyTo(const Report& request, Report& reply);
  std::int32_t QueryStatus(ChipStatus& status);
  template <typename CheckFn>
  std::int32_t SendCommand(const Report& command, bool alwaysCheck, CheckFn check);
  std::int32_t DriveOutputs(std::uint8_t setBits, std::uint8_t clearBits);
  std::int32_t RequireConnection() const;
  void Close();
  std::int32_t Gone();

  HidBus& bus_;
  Clock* settleClock_;
  std::vector<HidDeviceInfo> devices_;
  std::unique_ptr<HidConnection> connection_;
  DeviceIndex selected_ = -1;
  bool gone_ = false;
  int holdDepth_ = 0;
  int replyTimeoutMs_ = kReplyTimeoutMs;
};

}  // namespace kelvo::hid
