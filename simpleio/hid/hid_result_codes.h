#pragma once
// The results of our SimpleIO-UM. 0 is success for SelectDevice, the EEPROM
// and the pin calls; every failure has its own negative code, so that a code
// in the program's message log tells what went wrong.
#include <cstdint>

namespace kelvo::hid {

enum HidResult : std::int32_t {
  kHidOk = 0,
  kHidIndexOutOfRange = -1,      // SelectDevice: no device with that index
  kHidCannotOpen = -2,           // SelectDevice: the device is gone or refused to open
  kHidPermissionDenied = -3,     // SelectDevice: the user may not open the device
  kHidNoDeviceSelected = -4,     // no device is selected and open
  kHidTimeout = -5,              // no reply in time, also on the retry
  kHidShortReply = -6,           // a reply shorter than a report, also on the retry
  kHidWrongReply = -7,           // a report that answers another request, also on the retry
  kHidDeviceGone = -8,           // the device went away during the call
  kHidArgumentOutOfRange = -9,   // EEPROM address or value outside 0..255, pin outside 0..7
  kHidWriteNotConfirmed = -10,   // WriteEEPROM: the byte read back differs
  kHidSendIncomplete = -11,      // a command went out only in part and did not take effect
  kHidDeviceBusy = -12,          // another process kept the device kHoldWaitMs without letting go
};

// IsConnected's answers.
inline constexpr std::int32_t kHidConnected = 1;
inline constexpr std::int32_t kHidNotConnected = 0;

// ConfigureMCP2200's answers.
inline constexpr std::uint8_t kHidConfigured = 1;
inline constexpr std::uint8_t kHidNotConfigured = 0;

// How long a request waits for its reply. USB answers within a few frames;
// a chip that needs longer is treated as not answering (and asked again once).
// A program may ask for less (SetReplyTimeout), never for more.
inline constexpr int kReplyTimeoutMs = 1000;

// How long a call waits for another process to end its transaction with the
// same device: longer than any one call of that process takes on a chip that
// does not answer (three requests, each asked twice). Waiters are served in
// turn; on Linux the wait starts anew each time the device changes hands, so
// a queue of short transactions is no reason to give up.
inline constexpr int kHoldWaitMs = 3 * 2 * kReplyTimeoutMs + 1000;

}  // namespace kelvo::hid
