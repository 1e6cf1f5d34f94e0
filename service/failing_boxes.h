#pragma once
// Boxes that stopped answering, as the device thread meets them. Every
// library call of the service passes through here. A box whose read fails
// counts as failing until a read of it succeeds again. While it fails:
// - each read of it waits only kFailingReplyMs for its reply, where the
//   library lets the wait be set (ReplyTimeoutControl);
// - after one failed read since it was selected, its further reads fail at
//   once with the same code, without asking it: one wait per visit;
// - it is due for a poll of its own on a back-off schedule, twice the poll
//   interval at first and doubling up to kMostFailingPollMs, which the
//   worker keeps apart from the poll of the boxes that answer.
// So a silent box costs the other boxes one short wait now and then,
// instead of every timeout of every read at every poll.
#include <cstdint>
#include <map>
#include <optional>

#include "base/clock.h"
#include "device/reply_timeout_control.h"
#include "device/simple_io.h"

namespace kelvo::service {

inline constexpr std::int32_t kFailingReplyMs = 100;
inline constexpr std::uint32_t kMostFailingPollMs = 30'000;

class FailingBoxes final : public SimpleIo {
 public:
  // `timeouts` may be null (a library that keeps its own wait).
  FailingBoxes(SimpleIo& io, ReplyTimeoutControl* timeouts, const Clock& clock, std::uint32_t pollMs);

  bool IsFailing(DeviceIndex index) const { return failing_.count(index) != 0; }
  // Failing, and its own poll is not due yet: the poll of the others leaves it out.
  bool Resting(DeviceIndex index) const;
  // The failing box whose own poll is due first, if one is due now.
  std::optional<DeviceIndex> FirstDue() const;
  // When the next failing box is due, on the clock's time line; nullopt for none.
  std::optional<std::uint64_t> NextDueMs() const;
  // A scan begins: every box it selects is read anew.
  void ScanStarts();
  // The scan found the numbering changed (a box arrived or left): what was
  // known by index before it no longer holds, what it found itself does.
  void Renumbered();
  // After the poll of a failing box that left it failing without a read
  // that failed (none was asked): its next poll waits its interval again.
  void Postpone(DeviceIndex index);

  std::int32_t InitMCP2200(std::int32_t vendorId, std::int32_t productId) override;
  std::int32_t IsConnected() override { return io_.IsConnected(); }
  std::int32_t GetNoOfDevices() override { return io_.GetNoOfDevices(); }
  std::int32_t SelectDevice(DeviceIndex index) override;
  std::int32_t GetSelectedDevice() override { return io_.GetSelectedDevice(); }
  std::int32_t ReadEEPROM(std::int32_t address) override;
  std::int32_t WriteEEPROM(std::int32_t address, std::int32_t value) override { return io_.WriteEEPROM(address, value); }
  std::int32_t SetPin(std::int32_t pin) override { return io_.SetPin(pin); }
  std::int32_t ClearPin(std::int32_t pin) override { return io_.ClearPin(pin); }
  std::int32_t ReadPinValue(std::int32_t pin) override;
  std::uint8_t ConfigureMCP2200(std::uint8_t ioMap, std::int32_t baudRate, std::int32_t rxLedMode,
                                std::int32_t txLedMode, bool flow, bool uload, bool sspnd, bool invert) override {
    return io_.ConfigureMCP2200(ioMap, baudRate, rxLedMode, txLedMode, flow, uload, sspnd, invert);
  }

 private:
  struct Backoff {
    std::uint64_t dueMs = 0;
    std::uint32_t intervalMs = 0;
    std::uint64_t scan = 0;  // the scan during which its last read failed
  };
  template <typename Call>
  std::int32_t Read(Call call);
  void Failed(DeviceIndex index);
  void UseShortWait(bool shortWait);

  SimpleIo& io_;
  ReplyTimeoutControl* timeouts_;
  const Clock& clock_;
  std::uint32_t pollMs_;
  std::map<DeviceIndex, Backoff> failing_;
  std::uint64_t scan_ = 0;
  DeviceIndex selected_ = -1;
  std::int32_t failedSinceSelected_ = 0;  // the first failed read's code, 0 for none
  bool shortWait_ = false;
};

}  // namespace kelvo::service
