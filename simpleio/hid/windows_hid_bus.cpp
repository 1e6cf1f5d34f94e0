// The HID transport on Windows, straight over the system's HID class driver
// (SetupAPI to find the devices, hid.dll for their attributes, overlapped
// file I/O for the reports): nothing to install beside the library.
#include <windows.h>

#include <setupapi.h>
extern "C" {
#include <hidsdi.h>
}

#include <algorithm>
#include <memory>
#include <vector>

#include "simpleio/hid/system_hid_bus.h"
#include "base/wide_text.h"
#include "text/utf.h"

namespace kelvo::hid {
namespace {

// Reports travel with the report ID in front; the MCP2200 has none, so 0.
constexpr DWORD kReportIdSize = 1;
// A write the driver has not finished by then counts as sent in part.
constexpr DWORD kWriteTimeoutMs = 1000;
// The serial number string as the device reports it, at most this long.
constexpr ULONG kSerialBytes = 256;

std::wstring Wide(const std::string& utf8) { return ToWide(Utf8ToUtf16(utf8)); }

std::string Utf8(const wchar_t* wide) { return Utf16ToUtf8(FromWide(wide)); }

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (IsOpen()) CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// Opened without access rights: enough to ask a device for its IDs and
// serial number, also one that another program holds.
HANDLE OpenForQuery(const std::wstring& path) {
  return CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                     nullptr);
}

std::u16string SerialNumber(HANDLE device) {
  wchar_t serial[kSerialBytes / sizeof(wchar_t)] = {};
  if (!HidD_GetSerialNumberString(device, serial, kSerialBytes - sizeof(wchar_t))) return u"";
  return FromWide(serial);
}

struct ReportLengths {
  DWORD input = 0;
  DWORD output = 0;
};

ReportLengths LengthsOf(HANDLE device) {
  ReportLengths lengths;
  PHIDP_PREPARSED_DATA data = nullptr;
  if (!HidD_GetPreparsedData(device, &data)) return lengths;
  HIDP_CAPS caps{};
  if (HidP_GetCaps(data, &caps) == HIDP_STATUS_SUCCESS) {
    lengths.input = caps.InputReportByteLength;
    lengths.output = caps.OutputReportByteLength;
  }
  HidD_FreePreparsedData(data);
  return lengths;
}

bool IsGone(DWORD error) {
  return error == ERROR_DEVICE_NOT_CONNECTED || error == ERROR_BAD_COMMAND ||
         error == ERROR_GEN_FAILURE || error == ERROR_INVALID_HANDLE || error == ERROR_FILE_NOT_FOUND;
}

// The hold between processes is a named mutex per device: the HID class
// driver hands every input report to every open handle, as hidraw does.
// Object names may not hold a backslash, so the path's become slashes;
// Windows compares device paths without regard to case.
std::wstring HoldName(const std::string& path) {
  std::wstring name = L"Local\\KelvoUSB-C-device-";
  for (wchar_t c : Wide(path)) {
    if (c == L'\\') c = L'/';
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    name += c;
  }
  return name;
}

class ProcessHold {
 public:
  explicit ProcessHold(const std::string& path) : mutex_(CreateMutexW(nullptr, FALSE, HoldName(path).c_str())) {}

  // True once held. A blocking wait, not a retried test: the system hands a
  // released mutex straight to a thread that waits for it, in the order
  // they began to wait, so a process that asks again at once after giving
  // it up queues behind the waiters. A holder that ended without giving it
  // back leaves the mutex abandoned, which hands it to the next waiter. Without a mutex
  // (the system refused to make one) the device is used unheld.
  bool Take(int timeoutMs) {
    if (!mutex_.IsOpen()) return true;
    const DWORD waited = WaitForSingleObject(mutex_.get(), static_cast<DWORD>(timeoutMs));
    held_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
    return held_;
  }
  void Give() {
    if (held_) ReleaseMutex(mutex_.get());
    held_ = false;
  }

 private:
  Handle mutex_;
  bool held_ = false;
};

class WindowsConnection final : public HidConnection {
 public:
  WindowsConnection(HANDLE device, ReportLengths lengths, const std::string& path)
      : device_(device), event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), lengths_(lengths), hold_(path) {}

  WriteOutcome Write(const Report& report) override {
    std::vector<BYTE> buffer(std::max<DWORD>(lengths_.output, kReportIdSize + kReportSize), 0);
    std::copy(report.begin(), report.end(), buffer.begin() + kReportIdSize);
    DWORD written = 0;
    const DWORD error = Transfer(false, buffer, kWriteTimeoutMs, written);
    if (error == ERROR_SUCCESS) {
      return written == buffer.size() ? WriteOutcome::kSent : WriteOutcome::kIncomplete;
    }
    return IsGone(error) ? WriteOutcome::kGone : WriteOutcome::kIncomplete;
  }

  ReadOutcome Read(Report& into, int timeoutMs) override {
    std::vector<BYTE> buffer(std::max<DWORD>(lengths_.input, kReportIdSize + kReportSize), 0);
    DWORD received = 0;
    const DWORD error = Transfer(true, buffer, static_cast<DWORD>(timeoutMs), received);
    if (error == WAIT_TIMEOUT) return ReadOutcome::kTimeout;
    if (error != ERROR_SUCCESS) return IsGone(error) ? ReadOutcome::kGone : ReadOutcome::kTimeout;
    if (received < kReportIdSize + kReportSize) return ReadOutcome::kShort;
    std::copy_n(buffer.begin() + kReportIdSize, kReportSize, into.begin());
    return ReadOutcome::kReport;
  }

  void DiscardPendingInput() override { HidD_FlushQueue(device_.get()); }

  bool HoldAgainstOtherProcesses(int timeoutMs) override { return hold_.Take(timeoutMs); }
  void ReleaseHold() override { hold_.Give(); }

 private:
  // One overlapped read or write, waited for at most `timeoutMs`; a
  // transfer still running then is cancelled. ERROR_SUCCESS, WAIT_TIMEOUT
  // or the system's error code.
  DWORD Transfer(bool reading, std::vector<BYTE>& buffer, DWORD timeoutMs, DWORD& done) {
    OVERLAPPED overlapped{};
    overlapped.hEvent = event_.get();
    ResetEvent(event_.get());
    const auto size = static_cast<DWORD>(buffer.size());
    const BOOL started = reading ? ReadFile(device_.get(), buffer.data(), size, nullptr, &overlapped)
                                 : WriteFile(device_.get(), buffer.data(), size, nullptr, &overlapped);
    if (!started && GetLastError() != ERROR_IO_PENDING) return GetLastError();
    if (WaitForSingleObject(event_.get(), timeoutMs) == WAIT_TIMEOUT) {
      CancelIo(device_.get());
      GetOverlappedResult(device_.get(), &overlapped, &done, TRUE);
      return WAIT_TIMEOUT;
    }
    if (!GetOverlappedResult(device_.get(), &overlapped, &done, FALSE)) return GetLastError();
    return ERROR_SUCCESS;
  }

  Handle device_;
  Handle event_;
  ReportLengths lengths_;
  ProcessHold hold_;
};

class WindowsHidBus final : public HidBus {
 public:
  std::vector<HidDeviceInfo> Enumerate(std::uint16_t vendorId, std::uint16_t productId) override {
    std::vector<HidDeviceInfo> found;
    GUID hidClass;
    HidD_GetHidGuid(&hidClass);
    HDEVINFO devices = SetupDiGetClassDevsW(&hidClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (devices == INVALID_HANDLE_VALUE) return found;
    SP_DEVICE_INTERFACE_DATA deviceInterface{};
    deviceInterface.cbSize = sizeof deviceInterface;
    for (DWORD i = 0; SetupDiEnumDeviceInterfaces(devices, nullptr, &hidClass, i, &deviceInterface); ++i) {
      const std::wstring path = InterfacePath(devices, deviceInterface);
      if (path.empty()) continue;
      Handle device(OpenForQuery(path));
      if (!device.IsOpen()) continue;
      HIDD_ATTRIBUTES attributes{};
      attributes.Size = sizeof attributes;
      if (!HidD_GetAttributes(device.get(), &attributes)) continue;
      if (attributes.VendorID != vendorId || attributes.ProductID != productId) continue;
      found.push_back({Utf8(path.c_str()), SerialNumber(device.get())});
    }
    SetupDiDestroyDeviceInfoList(devices);
    return found;
  }

  OpenResult Open(const std::string& path) override {
    HANDLE device = CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OVERLAPPED, nullptr);
    if (device == INVALID_HANDLE_VALUE) return {nullptr, WhyNotOpened(GetLastError())};
    const ReportLengths lengths = LengthsOf(device);
    return {std::make_unique<WindowsConnection>(device, lengths, path), OpenFailure::kNone};
  }

 private:
  static std::wstring InterfacePath(HDEVINFO devices, SP_DEVICE_INTERFACE_DATA& deviceInterface) {
    DWORD size = 0;
    SetupDiGetDeviceInterfaceDetailW(devices, &deviceInterface, nullptr, 0, &size, nullptr);
    if (size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) return L"";
    std::vector<BYTE> storage(size);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(storage.data());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    if (!SetupDiGetDeviceInterfaceDetailW(devices, &deviceInterface, detail, size, nullptr, nullptr)) return L"";
    return detail->DevicePath;
  }

  static OpenFailure WhyNotOpened(DWORD error) {
    if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION) return OpenFailure::kPermissionDenied;
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_DEVICE_NOT_CONNECTED) {
      return OpenFailure::kNotFound;
    }
    return OpenFailure::kOther;
  }
};

}  // namespace

HidBus& SystemHidBus() {
  static WindowsHidBus bus;
  return bus;
}

}  // namespace kelvo::hid
