#include "simpleio/hid/hidapi_bus.h"

#include <hidapi.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "simpleio/hid/node_lock.h"
#include "simpleio/hid/node_probe.h"
#include "simpleio/hid/system_hid_bus.h"
#include "simpleio/hid/usb_location.h"
#include "text/utf.h"

namespace kelvo::hid {
namespace {

// hidapi wants the report ID in front; the MCP2200 has none, so it is 0.
constexpr std::size_t kOutputBufferSize = kReportSize + 1;
// Reports already queued are taken without waiting.
constexpr int kNoWait = 0;
// hidraw keeps at most 64 reports per open handle: enough to empty it after
// another process's transactions (their replies reach us too), never an
// endless loop.
constexpr int kMostPendingReports = 64;
const char* const kSysfs = "/sys";

// hidapi's wide strings are wchar_t, which is UTF-32 on Linux, the one
// system this transport (hidapi-hidraw) is built for.
static_assert(sizeof(wchar_t) == sizeof(char32_t), "hidapi-hidraw's wchar_t holds UTF-32");
std::u16string FromHidapiText(const wchar_t* wide) {
  if (wide == nullptr) return {};
  const std::wstring_view text(wide);
  return Utf32ToUtf16(std::u32string(text.begin(), text.end()));
}

class HidapiConnection final : public HidConnection {
 public:
  HidapiConnection(hid_device* device, const std::string& path) : device_(device), lock_(path) {}
  ~HidapiConnection() override { hid_close(device_); }
  HidapiConnection(const HidapiConnection&) = delete;
  HidapiConnection& operator=(const HidapiConnection&) = delete;

  // hid_write fails as a whole when the device has gone away: the program
  // selects (and so reopens) a device before every use, which recovers
  // from anything less.
  WriteOutcome Write(const Report& report) override {
    unsigned char buffer[kOutputBufferSize] = {0};
    for (std::size_t i = 0; i < kReportSize; ++i) buffer[i + 1] = report[i];
    const int written = hid_write(device_, buffer, sizeof buffer);
    if (written < 0) return WriteOutcome::kGone;
    return static_cast<std::size_t>(written) == sizeof buffer ? WriteOutcome::kSent
                                                              : WriteOutcome::kIncomplete;
  }

  ReadOutcome Read(Report& into, int timeoutMs) override {
    Report buffer{};
    const int received = hid_read_timeout(device_, buffer.data(), buffer.size(), timeoutMs);
    if (received < 0) return ReadOutcome::kGone;
    if (received == 0) return ReadOutcome::kTimeout;
    if (static_cast<std::size_t>(received) < kReportSize) return ReadOutcome::kShort;
    into = buffer;
    return ReadOutcome::kReport;
  }

  void DiscardPendingInput() override {
    Report buffer{};
    for (int i = 0; i < kMostPendingReports; ++i) {
      if (hid_read_timeout(device_, buffer.data(), buffer.size(), kNoWait) <= 0) return;
    }
  }

  bool HoldAgainstOtherProcesses(int timeoutMs) override { return lock_.Take(timeoutMs); }
  void ReleaseHold() override { lock_.Give(); }

 private:
  hid_device* device_;
  NodeLock lock_;
};

// hidapi does not say why an open failed; the hidraw path is a device
// node, so the file system can tell a missing node from a forbidden one.
OpenFailure WhyNotOpened(const std::string& path) {
  switch (ProbeNode(path)) {
    case NodeState::kDenied: return OpenFailure::kPermissionDenied;
    case NodeState::kMissing: return OpenFailure::kNotFound;
    case NodeState::kAccessible: break;
  }
  return OpenFailure::kOther;
}

}  // namespace

HidapiBus::HidapiBus() { hid_init(); }

HidapiBus::~HidapiBus() { hid_exit(); }

std::vector<HidDeviceInfo> HidapiBus::Enumerate(std::uint16_t vendorId, std::uint16_t productId) {
  std::vector<HidDeviceInfo> found;
  hid_device_info* list = hid_enumerate(vendorId, productId);
  for (const hid_device_info* info = list; info != nullptr; info = info->next) {
    const std::string path = info->path != nullptr ? info->path : "";
    const std::optional<UsbLocation> location = UsbLocationOf(kSysfs, path);
    found.push_back({path, FromHidapiText(info->serial_number), location ? location->port : std::string()});
  }
  hid_free_enumeration(list);
  return found;
}

OpenResult HidapiBus::Open(const std::string& path) {
  hid_device* device = hid_open_path(path.c_str());
  if (device == nullptr) return {nullptr, WhyNotOpened(path)};
  return {std::make_unique<HidapiConnection>(device, path), OpenFailure::kNone};
}

HidBus& SystemHidBus() {
  static HidapiBus bus;
  return bus;
}

}  // namespace kelvo::hid
