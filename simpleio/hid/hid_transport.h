#pragma once
// The seam between the access library and the USB stack: find the HID
// devices of one vendor and product, open one, write a report, read a
// report. hidapi fills it on real machines; tests plug in emulated chips.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "simpleio/hid/mcp2200_protocol.h"

namespace kelvo::hid {

struct HidDeviceInfo {
  std::string path;     // the system's name of the device, stable while it stays plugged in
  std::u16string serial;  // the USB serial number, empty when the device has none
  std::string port = {};  // the USB port path ("1-1.2"), empty when the system does not tell
};

enum class WriteOutcome {
  kSent,        // the whole report went out
  kIncomplete,  // only part of it went out: whether the chip acted is unknown
  kGone,        // the device no longer answers the system
};

enum class ReadOutcome {
  kReport,   // a full report arrived
  kTimeout,  // nothing arrived in time
  kShort,    // fewer bytes than a report arrived
  kGone,     // the device no longer answers the system
};

// One opened HID device. Closing it is destruction.
class HidConnection {
 public:
  virtual ~HidConnection() = default;
  // Sends one output report.
  virtual WriteOutcome Write(const Report& report) = 0;
  // Waits at most `timeoutMs` for one input report and stores it in `into`
  // (only for kReport).
  virtual ReadOutcome Read(Report& into, int timeoutMs) = 0;
  // Drops input reports that already arrived and wait to be read, such as a
  // late answer to a request that timed out. Sends nothing to the device.
  virtual void DiscardPendingInput() = 0;
  // Holds the device against other processes that use this library, so
  // that no other request and reply come between a request and its reply:
  // the system's HID layer hands every reply to every open handle. Waits at
  // most `timeoutMs` for another holder; true when held. A transport that
  // no other process can reach holds it at once.
  virtual bool HoldAgainstOtherProcesses(int timeoutMs) {
    (void)timeoutMs;
    return true;
  }
  // Ends a hold that HoldAgainstOtherProcesses began.
  virtual void ReleaseHold() {}
};

enum class OpenFailure {
  kNone,
  kNotFound,          // no device under that path (any more)
  kPermissionDenied,  // the device exists, the user may not open it
  kOther,
};

struct OpenResult {
  std::unique_ptr<HidConnection> connection;  // set exactly when failure is kNone
  OpenFailure failure = OpenFailure::kNone;
};

class HidBus {
 public:
  virtual ~HidBus() = default;
  // Every HID device with this vendor and product ID, in no particular order.
  virtual std::vector<HidDeviceInfo> Enumerate(std::uint16_t vendorId, std::uint16_t productId) = 0;
  // Opens the device `path` from an earlier enumeration.
  virtual OpenResult Open(const std::string& path) = 0;
};

}  // namespace kelvo::hid
