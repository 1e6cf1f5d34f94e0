#include "simpleio/hid/hid_simple_io.h"

#include <algorithm>

#include "abi/simpleio_abi.h"
#include "simpleio/hid/hid_result_codes.h"
#include "text/utf.h"

namespace kelvo::hid {
namespace {

// A transient failure (no reply, a short or a stale one) is asked once more.
// The identity of a box by its USB port, where its serial names no box alone.
constexpr std::string_view kPortIdentityPrefix = "usb:";
constexpr int kAttempts = 2;
// Replies to other requests (a late one of ours, or another program's that
// does not hold the device) read past while waiting for ours, per attempt.
constexpr int kMostForeignReplies = 16;

// A chip may take a moment to apply CONFIGURE or WRITE_EE: a read-back that
// misses is asked once more after this.
constexpr std::uint32_t kSettleMs = 50;

// The boxes' load hangs on GP3 and GP4; CONFIGURE resets the outputs, so
// their levels are put back after it.
constexpr std::uint8_t kLoadPins = (1u << 3) | (1u << 4);

bool IsByte(std::int32_t value) { return value >= 0 && value <= 0xFF; }
bool IsPin(std::int32_t pin) { return pin >= 0 && pin < kPinCount; }
std::uint8_t PinBit(std::int32_t pin) { return static_cast<std::uint8_t>(1u << pin); }

std::int32_t FailureOf(OpenFailure failure) {
  return failure == OpenFailure::kPermissionDenied ? kHidPermissionDenied : kHidCannotOpen;
}

std::int32_t FailureOf(ReadOutcome outcome) {
  return outcome == ReadOutcome::kShort ? kHidShortReply : kHidTimeout;
}

}  // namespace

std::int32_t HidSimpleIo::InitMCP2200(std::int32_t vendorId, std::int32_t productId) {
  Close();
  devices_ = bus_.Enumerate(static_cast<std::uint16_t>(vendorId), static_cast<std::uint16_t>(productId));
  const auto byPath = [](const HidDeviceInfo& a, const HidDeviceInfo& b) { return a.path < b.path; };
  const auto samePath = [](const HidDeviceInfo& a, const HidDeviceInfo& b) { return a.path == b.path; };
  std::sort(devices_.begin(), devices_.end(), byPath);
  devices_.erase(std::unique(devices_.begin(), devices_.end(), samePath), devices_.end());
  return kHidOk;
}

std::int32_t HidSimpleIo::IsConnected() {
  return connection_ && !gone_ ? kHidConnected : kHidNotConnected;
}

std::int32_t HidSimpleIo::GetNoOfDevices() { return static_cast<std::int32_t>(devices_.size()); }

std::int32_t HidSimpleIo::SelectDevice(DeviceIndex index) {
  Close();
  if (index < 0 || index >= GetNoOfDevices()) return kHidIndexOutOfRange;
  OpenResult opened = bus_.Open(devices_[static_cast<std::size_t>(index)].path);
  if (!opened.connection) return FailureOf(opened.failure);
  connection_ = std::move(opened.connection);
  selected_ = index;
  return kHidOk;
}

std::int32_t HidSimpleIo::GetSelectedDevice() { return selected_; }

// A serial that two boxes share (or that a batch of chips left at the same
// default) names neither: the USB port path, fixed for as long as the box
// stays in its port, does ("usb:1-1.2"); where the system tells no port,
// the device's path. So for a serial too long for an identity.
std::string HidSimpleIo::SelectedDeviceId() const {
  if (!connection_ || gone_) return {};
  const HidDeviceInfo& selected = devices_[static_cast<std::size_t>(selected_)];
  const auto sameSerial = [&](const HidDeviceInfo& device) { return device.serial == selected.serial; };
  const bool unique = std::count_if(devices_.begin(), devices_.end(), sameSerial) == 1;
  const std::string serial = Utf16ToUtf8(selected.serial);
  const bool fits = serial.size() <= SIMPLEIO_DEVICE_ID_MAX;
  if (!serial.empty() && unique && fits) return serial;
  return selected.port.empty() ? selected.path : std::string(kPortIdentityPrefix) + selected.port;
}

std::int32_t HidSimpleIo::SetReplyTimeout(std::int32_t milliseconds) {
  if (milliseconds < 1 || milliseconds > kReplyTimeoutMs) return kHidArgumentOutOfRange;
  replyTimeoutMs_ = milliseconds;
  return kHidOk;
}

std::int32_t HidSimpleIo::ReadEEPROM(std::int32_t address) {
  if (!IsByte(address)) return kHidArgumentOutOfRange;
  const auto eepromAddress = static_cast<std::uint8_t>(address);
  Report reply{};
  const std::int32_t failure = Query(EncodeReadEeprom(eepromAddress), reply);
  if (failure != kHidOk) return failure;
  return *DecodeReadEeprom(reply, eepromAddress);
}

std::int32_t HidSimpleIo::WriteEEPROM(std::int32_t address, std::int32_t value) {
  if (!IsByte(address) || !IsByte(value)) return kHidArgumentOutOfRange;
  if (const std::int32_t failure = RequireConnection(); failure != kHidOk) return failure;
  const Report command =
      EncodeWriteEeprom(static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(value));
  return SendCommand(command, true, [&](Check& outcome) {
    const std::int32_t readBack = ReadEEPROM(address);
    if (readBack < 0) return readBack;
    outcome = readBack == value ? Check::kApplied : Check::kNotApplied;
    return std::int32_t{kHidOk};
  });
}

std::int32_t HidSimpleIo::SetPin(std::int32_t pin) {
  if (!IsPin(pin)) return kHidArgumentOutOfRange;
  return DriveOutputs(PinBit(pin), 0);
}

std::int32_t HidSimpleIo::ClearPin(std::int32_t pin) {
  if (!IsPin(pin)) return kHidArgumentOutOfRange;
  return DriveOutputs(0, PinBit(pin));
}

std::int32_t HidSimpleIo::ReadPinValue(std::int32_t pin) {
  if (!IsPin(pin)) return kHidArgumentOutOfRange;
  const std::int32_t levels = ReadPinLevels();
  if (levels < 0) return levels;
  return (levels >> pin) & 1;
}

std::int32_t HidSimpleIo::ReadPinLevels() {
  ChipStatus status;
  const std::int32_t failure = QueryStatus(status);
  return failure == kHidOk ? status.pinLevels : failure;
}

std::uint8_t HidSimpleIo::ConfigureMCP2200(std::uint8_t ioMap, std::int32_t baudRate,
                                           std::int32_t rxLedMode, std::int32_t txLedMode,
                                           bool flow, bool uload, bool sspnd, bool invert) {
  // No other process sees the outputs between CONFIGURE and their restoring.
  const Hold hold(*this);
  if (hold.Result() != kHidOk) return kHidNotConfigured;
  // CONFIGURE rewrites every register at once: start from what the chip holds.
  ChipStatus before;
  if (QueryStatus(before) != kHidOk) return kHidNotConfigured;
  const std::optional<ChipSettings> wanted = SettingsFromLibraryArguments(
      ioMap, baudRate, rxLedMode, txLedMode, flow, uload, sspnd, invert, before.settings);
  if (!wanted) return kHidNotConfigured;

  // The configuration is read back: a chip that kept its old one must not
  // be reported as configured.
  const std::int32_t configured = SendCommand(EncodeConfigure(*wanted), true, [&](Check& outcome) {
    ChipStatus after;
    const std::int32_t failure = QueryStatus(after);
    if (failure == kHidOk) outcome = after.settings == *wanted ? Check::kApplied : Check::kNotApplied;
    return failure;
  });
  // CONFIGURE restarts the outputs whatever the chip reads back afterwards,
  // so the load is put back once it may have gone out.
  if (configured == kHidDeviceGone) return kHidNotConfigured;
  const auto high = static_cast<std::uint8_t>(before.pinLevels & kLoadPins);
  const auto low = static_cast<std::uint8_t>(~before.pinLevels & kLoadPins);
  const std::int32_t restored = DriveOutputs(high, low);
  return configured == kHidOk && restored == kHidOk ? kHidConfigured : kHidNotConfigured;
}

std::int32_t HidSimpleIo::Query(const Report& request, Report& reply) {
  const Hold hold(*this);
  if (hold.Result() != kHidOk) return hold.Result();
  std::int32_t failure = kHidTimeout;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    connection_->DiscardPendingInput();
    const WriteOutcome sent = connection_->Write(request);
    if (sent == WriteOutcome::kGone) return Gone();
    if (sent == WriteOutcome::kIncomplete) {
      failure = kHidSendIncomplete;
      continue;
    }
    failure = AwaitReplyTo(request, reply);
    if (failure == kHidOk || failure == kHidDeviceGone) return failure;
  }
  return failure;
}

// Reads until the answer to `request` arrives, past replies to other
// requests. kHidOk with the answer in `reply`, kHidDeviceGone, or why no
// answer came (kHidWrongReply when only other replies came).
std::int32_t HidSimpleIo::AwaitReplyTo(const Report& request, Report& reply) {
  bool sawForeign = false;
  for (int read = 0; read <= kMostForeignReplies; ++read) {
    const ReadOutcome received = connection_->Read(reply, replyTimeoutMs_);
    if (received == ReadOutcome::kGone) return Gone();
    if (received != ReadOutcome::kReport) return sawForeign ? kHidWrongReply : FailureOf(received);
    if (IsReplyTo(request, reply)) return kHidOk;
    sawForeign = true;
  }
  return kHidWrongReply;
}

std::int32_t HidSimpleIo::QueryStatus(ChipStatus& status) {
  Report reply{};
  const std::int32_t failure = Query(EncodeReadAll(), reply);
  if (failure == kHidOk) status = *DecodeReadAll(reply);
  return failure;
}

// Sends a command the chip does not answer. A command that went out only in
// part is checked with `check` (a read of the chip) before it is sent again,
// so that nothing is repeated blindly; with `alwaysCheck` every send is
// checked, and a full send that did not take effect is reported as such.
template <typename CheckFn>
std::int32_t HidSimpleIo::SendCommand(const Report& command, bool alwaysCheck, CheckFn check) {
  const Hold hold(*this);
  if (hold.Result() != kHidOk) return hold.Result();
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const WriteOutcome sent = connection_->Write(command);
    if (sent == WriteOutcome::kGone) return Gone();
    if (sent == WriteOutcome::kSent && !alwaysCheck) return kHidOk;
    Check outcome = Check::kNotApplied;
    if (const std::int32_t failure = check(outcome); failure != kHidOk) return failure;
    if (outcome == Check::kNotApplied && sent == WriteOutcome::kSent) {
      if (settleClock_ != nullptr) settleClock_->Sleep(kSettleMs);
      if (const std::int32_t failure = check(outcome); failure != kHidOk) return failure;
    }
    if (outcome == Check::kApplied) return kHidOk;
    if (sent == WriteOutcome::kSent) return kHidWriteNotConfirmed;
  }
  return kHidSendIncomplete;
}

std::int32_t HidSimpleIo::DriveOutputs(std::uint8_t setBits, std::uint8_t clearBits) {
  return SendCommand(EncodeSetClearOutputs(setBits, clearBits), false, [&](Check& outcome) {
    const std::int32_t levels = ReadPinLevels();
    if (levels < 0) return levels;
    const bool applied = (levels & setBits) == setBits && (levels & clearBits) == 0;
    outcome = applied ? Check::kApplied : Check::kNotApplied;
    return std::int32_t{kHidOk};
  });
}

std::int32_t HidSimpleIo::RequireConnection() const {
  if (!connection_) return kHidNoDeviceSelected;
  if (gone_) return kHidDeviceGone;
  return kHidOk;
}

HidSimpleIo::Hold::Hold(HidSimpleIo& io) : io_(io), result_(io.RequireConnection()) {
  if (result_ != kHidOk) return;
  if (io_.holdDepth_ == 0 && !io_.connection_->HoldAgainstOtherProcesses(kHoldWaitMs)) {
    result_ = kHidDeviceBusy;
    return;
  }
  ++io_.holdDepth_;
}

HidSimpleIo::Hold::~Hold() {
  if (result_ != kHidOk) return;
  if (--io_.holdDepth_ == 0 && io_.connection_) io_.connection_->ReleaseHold();
}

void HidSimpleIo::Close() {
  connection_.reset();
  selected_ = -1;
  gone_ = false;
}

// The device stays selected, so that IsConnected reports it lost, but no
// further report is sent to it until it is selected again.
std::int32_t HidSimpleIo::Gone() {
  gone_ = true;
  return kHidDeviceGone;
}

}  // namespace kelvo::hid
