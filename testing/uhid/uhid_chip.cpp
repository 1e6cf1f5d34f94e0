#include "testing/uhid/uhid_chip.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "testing/kernel_chips/report_descriptor.h"
#include "testing/uhid/uhid_abi.h"

namespace kelvo::uhid {
namespace {

// The reply delay at first: a full-speed interrupt endpoint's frame.
constexpr std::uint64_t kFrameUs = 1000;
constexpr std::uint16_t kIoError = 5;

void CopyText(std::uint8_t* into, std::size_t size, const std::string& text) {
  std::memset(into, 0, size);
  std::memcpy(into, text.data(), std::min(text.size(), size - 1));
}

bool WriteEvent(int fd, const Event& event) {
  return write(fd, &event, sizeof event) == static_cast<ssize_t>(sizeof event);
}

}  // namespace

UhidChip::UhidChip(ChipIdentity identity) : KernelChip(std::move(identity), kFrameUs) {}

UhidChip::~UhidChip() { Unplug(); }

std::string UhidChip::Connect() {
  fd_ = open("/dev/uhid", O_RDWR | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) return "error /dev/uhid cannot be opened: " + std::string(std::strerror(errno));
  static unsigned plugCount = 0;
  phys_ = "kelvo-uhid/" + Identity().name + "/" + std::to_string(++plugCount);

  Event event{};
  event.type = EventType::kCreate2;
  CopyText(event.create2.name, sizeof event.create2.name, "KelvoUSB-C emulated MCP2200 " + Identity().name);
  CopyText(event.create2.phys, sizeof event.create2.phys, phys_);
  CopyText(event.create2.uniq, sizeof event.create2.uniq, Identity().serial);
  event.create2.descriptorSize = sizeof kernel_chips::kMcp2200ReportDescriptor;
  std::memcpy(event.create2.descriptor, kernel_chips::kMcp2200ReportDescriptor, sizeof kernel_chips::kMcp2200ReportDescriptor);
  event.create2.bus = kBusUsb;
  event.create2.vendor = Identity().vendor;
  event.create2.product = Identity().product;
  if (!WriteEvent(fd_, event)) {
    const std::string reason = std::strerror(errno);
    Disconnect();
    return "error UHID_CREATE2 failed: " + reason;
  }
  const std::string node = kernel_chips::WaitForNode([this] { return FindNode(); });
  if (!node.empty()) return node;
  Disconnect();
  return "error no hidraw node appeared for " + Identity().name;
}

void UhidChip::Disconnect() {
  if (fd_ < 0) return;
  Event event{};
  event.type = EventType::kDestroy;
  WriteEvent(fd_, event);
  close(fd_);
  fd_ = -1;
}

// The hidraw node whose HID device carries this plug's phys string.
std::string UhidChip::FindNode() const {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/sys/class/hidraw", error)) {
    std::ifstream uevent(entry.path() / "device" / "uevent");
    for (std::string line; std::getline(uevent, line);) {
      if (line == "HID_PHYS=" + phys_) return "/dev/" + entry.path().filename().string();
    }
  }
  return {};
}

void UhidChip::Serve(std::uint64_t nowUs) {
  Event event{};
  while (fd_ >= 0) {
    const ssize_t got = read(fd_, &event, sizeof event);
    if (got <= 0) return;
    switch (event.type) {
      case EventType::kOutput:
        TakeOutput(event.output.data, std::min<std::size_t>(event.output.size, kDataMax), nowUs);
        break;
      case EventType::kGetReport:
      case EventType::kSetReport:
        RefuseReportRequest(event);
        break;
      default:
        break;
    }
  }
}

// hidraw hands the report ID in front of every output, 0 for a device
// without IDs, and uhid passes it on; the USB HID driver would drop that 0
// before the wire, so the chip takes what follows it.
void UhidChip::TakeOutput(const std::uint8_t* data, std::size_t size, std::uint64_t nowUs) {
  const std::size_t skipped = size > 0 && data[0] == 0 ? 1 : 0;
  TakeReport(std::vector<std::uint8_t>(data + skipped, data + size), nowUs);
}

bool UhidChip::SendInput(const std::vector<std::uint8_t>& bytes) {
  Event event{};
  event.type = EventType::kInput2;
  event.input2.size = static_cast<std::uint16_t>(bytes.size());
  std::memcpy(event.input2.data, bytes.data(), bytes.size());
  // uhid takes every event at once; one it refuses is lost, as on a bus.
  WriteEvent(fd_, event);
  return true;
}

// The chip has no feature reports: the kernel gets an error at once instead
// of waiting for its own timeout.
void UhidChip::RefuseReportRequest(const Event& request) {
  Event reply{};
  if (request.type == EventType::kGetReport) {
    reply.type = EventType::kGetReportReply;
    reply.getReportReply.id = request.getReport.id;
    reply.getReportReply.error = kIoError;
  } else {
    reply.type = EventType::kSetReportReply;
    reply.setReportReply.id = request.setReport.id;
    reply.setReportReply.error = kIoError;
  }
  WriteEvent(fd_, reply);
}

}  // namespace kelvo::uhid
