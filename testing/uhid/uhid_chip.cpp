#include "testing/uhid/uhid_chip.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "testing/uhid/uhid_abi.h"

namespace kelvo::uhid {
namespace {

// A vendor page with one 16-byte input and one 16-byte output report and no
// report IDs: what the MCP2200's HID function declares.
constexpr std::uint8_t kReportDescriptor[] = {
    0x06, 0x00, 0xFF,  // usage page: vendor 0xFF00
    0x09, 0x01,        // usage 1
    0xA1, 0x01,        // collection: application
    0x15, 0x00,        //   logical minimum 0
    0x26, 0xFF, 0x00,  //   logical maximum 255
    0x75, 0x08,        //   report size: 8 bits
    0x95, 0x10,        //   report count: 16
    0x09, 0x01,        //   usage 1
    0x81, 0x02,        //   input: data, variable, absolute
    0x95, 0x10,        //   report count: 16
    0x09, 0x01,        //   usage 1
    0x91, 0x02,        //   output: data, variable, absolute
    0xC0,              // end collection
};

// hidraw hands the report ID in front of every output, 0 for a device
// without IDs, so a chip's 16 bytes come as 17.
constexpr std::size_t kOutputWithReportId = hid::kReportSize + 1;
constexpr std::size_t kShortReplySize = 8;
constexpr std::uint16_t kIoError = 5;
constexpr auto kNodeWait = std::chrono::seconds(5);
constexpr auto kNodePoll = std::chrono::milliseconds(5);

void CopyText(std::uint8_t* into, std::size_t size, const std::string& text) {
  std::memset(into, 0, size);
  std::memcpy(into, text.data(), std::min(text.size(), size - 1));
}

bool WriteEvent(int fd, const Event& event) {
  return write(fd, &event, sizeof event) == static_cast<ssize_t>(sizeof event);
}

}  // namespace

std::uint64_t ChipClockUs() {
  static const auto start = std::chrono::steady_clock::now();
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
          .count());
}

UhidChip::UhidChip(ChipIdentity identity) : identity_(std::move(identity)) {}

UhidChip::~UhidChip() { Unplug(); }

std::string UhidChip::Plug(std::uint64_t nowUs) {
  if (Plugged()) return "error " + identity_.name + " is plugged in already";
  fd_ = open("/dev/uhid", O_RDWR | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) return "error /dev/uhid cannot be opened: " + std::string(std::strerror(errno));
  static unsigned plugCount = 0;
  phys_ = "kelvo-uhid/" + identity_.name + "/" + std::to_string(++plugCount);

  Event event{};
  event.type = EventType::kCreate2;
  CopyText(event.create2.name, sizeof event.create2.name, "KelvoUSB-C emulated MCP2200 " + identity_.name);
  CopyText(event.create2.phys, sizeof event.create2.phys, phys_);
  CopyText(event.create2.uniq, sizeof event.create2.uniq, identity_.serial);
  event.create2.descriptorSize = sizeof kReportDescriptor;
  std::memcpy(event.create2.descriptor, kReportDescriptor, sizeof kReportDescriptor);
  event.create2.bus = kBusUsb;
  event.create2.vendor = identity_.vendor;
  event.create2.product = identity_.product;
  if (!WriteEvent(fd_, event)) {
    Unplug();
    return "error UHID_CREATE2 failed: " + std::string(std::strerror(errno));
  }
  pending_.clear();
  lastDueUs_ = nowUs;

  const auto deadline = std::chrono::steady_clock::now() + kNodeWait;
  while (std::chrono::steady_clock::now() < deadline) {
    node_ = FindNode();
    if (!node_.empty() && std::filesystem::exists(node_)) return node_;
    std::this_thread::sleep_for(kNodePoll);
  }
  Unplug();
  return "error no hidraw node appeared for " + identity_.name;
}

void UhidChip::Unplug() {
  if (fd_ < 0) return;
  Event event{};
  event.type = EventType::kDestroy;
  WriteEvent(fd_, event);
  close(fd_);
  fd_ = -1;
  node_.clear();
  pending_.clear();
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

void UhidChip::TakeOutput(const std::uint8_t* data, std::size_t size, std::uint64_t nowUs) {
  log_.push_back({nowUs, std::vector<std::uint8_t>(data, data + size)});
  if (unplugAfter && --*unplugAfter <= 0) {
    unplugAfter.reset();
    Unplug();
    return;
  }
  if (size != kOutputWithReportId || data[0] != 0) return;
  hid::Report request{};
  std::copy(data + 1, data + kOutputWithReportId, request.begin());
  if (const std::optional<hid::Report> reply = model.Handle(request)) Answer(*reply, nowUs);
}

void UhidChip::Answer(const hid::Report& reply, std::uint64_t nowUs) {
  PendingInput input;
  input.bytes.assign(reply.begin(), reply.end());
  std::uint64_t delayUs = replyDelayUs;
  switch (misbehaviour) {
    case Misbehaviour::kNone: break;
    case Misbehaviour::kSilent: return;
    case Misbehaviour::kLate: delayUs = lateMs * 1000; break;
    case Misbehaviour::kShort: input.bytes.resize(kShortReplySize); break;
    case Misbehaviour::kWrongCommand: input.bytes[0] = static_cast<std::uint8_t>(input.bytes[0] ^ 0x01); break;
    case Misbehaviour::kWrongAddress: input.bytes[1] = static_cast<std::uint8_t>(input.bytes[1] + 1); break;
  }
  // Replies leave in order, each a frame after the one before.
  input.dueUs = std::max(nowUs, lastDueUs_) + delayUs;
  lastDueUs_ = input.dueUs;
  const auto later = std::upper_bound(pending_.begin(), pending_.end(), input.dueUs,
                                      [](std::uint64_t due, const PendingInput& p) { return due < p.dueUs; });
  pending_.insert(later, std::move(input));
}

void UhidChip::SendDue(std::uint64_t nowUs) {
  while (fd_ >= 0 && !pending_.empty() && pending_.front().dueUs <= nowUs) {
    Event event{};
    event.type = EventType::kInput2;
    event.input2.size = static_cast<std::uint16_t>(pending_.front().bytes.size());
    std::memcpy(event.input2.data, pending_.front().bytes.data(), pending_.front().bytes.size());
    WriteEvent(fd_, event);
    pending_.pop_front();
  }
}

std::optional<std::uint64_t> UhidChip::NextDueUs() const {
  if (fd_ < 0 || pending_.empty()) return std::nullopt;
  return pending_.front().dueUs;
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
