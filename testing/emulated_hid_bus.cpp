/*
 * Emulates a bus of HID boxes for tests: AddBox registers a box, Enumerate and Open find plugged
 * boxes by ids or path while counting calls, and each opened EmulatedConnection routes writes and
 * reads back to the bus for its box. Each write is journaled and handed to the box's firmware,
 * whose replies queue in pendingInput for later reads. Per-box queues of scripted write and read
 * faults, consumed one per call, and a delayed application of EEPROM writes and configuration let
 * tests provoke incomplete writes, timeouts, short or foreign replies and late effects.
 */
#include "testing/emulated_hid_bus.h"

#include <stdexcept>

namespace kelvo::hid {
namespace {

class EmulatedConnection final : public HidConnection {
 public:
  // Holds references without owning them, so the bus and the box must outlive the connection.
  EmulatedConnection(EmulatedHidBus& bus, EmulatedBox& box) : bus_(bus), box_(box) {}

  WriteOutcome Write(const Report& report) override { return bus_.WriteTo(box_, report); }
  ReadOutcome Read(Report& into, int timeoutMs) override {
    return bus_.ReadFrom(box_, into, timeoutMs);
  }
  // Clears the box's queue directly, without the unplugged check that writes and reads make.
  void DiscardPendingInput() override { box_.pendingInput.clear(); }

 private:
  EmulatedHidBus& bus_;
  EmulatedBox& box_;
};

template <typename T>
T TakeFront(std::deque<T>& queue) {
  // Precondition: the queue is not empty; every caller checks emptiness first.
  T front = queue.front();
  queue.pop_front();
  return front;
}

// An answer to another request than `reply` answers: for a READ_EE the
// reply for the neighbouring address, for anything else a READ_EE reply.
Report ForeignTo(const Report& reply) {
  Report foreign{};
  foreign[0] = static_cast<std::uint8_t>(CommandCode::kReadEeprom);
  // Flips the lowest bit of the address byte, so 0x10 becomes 0x11 and 0x11 becomes 0x10; all
  // other bytes stay zero.
  if (reply[0] == foreign[0]) foreign[1] = static_cast<std::uint8_t>(reply[1] ^ 0x01);
  return foreign;
}

}  // namespace

EmulatedBox& EmulatedHidBus::AddBox(std::string path, std::u16string serial,
                                    const sim::SimChip& chip) {
  // Each box lives behind its own unique_ptr, so the returned reference and open connections stay
  // valid as boxes_ grows.
  auto box = std::make_unique<EmulatedBox>();
  box->path = std::move(path);
  box->serial = std::move(serial);
  box->firmware.chip = chip;
  boxes_.push_back(std::move(box));
  return *boxes_.back();
}

EmulatedBox& EmulatedHidBus::Box(const std::string& path) {
  EmulatedBox* box = Find(path);
  if (box == nullptr) throw std::out_of_range("no emulated box " + path);
  return *box;
}

std::vector<HidDeviceInfo> EmulatedHidBus::Enumerate(std::uint16_t vendorId,
                                                     std::uint16_t productId) {
  ++enumerations_;
  std::vector<HidDeviceInfo> found;
  for (const auto& box : boxes_) {
    const sim::SimChip& chip = box->firmware.chip;
    if (box->plugged && chip.vendorId == vendorId && chip.productId == productId) {
      found.push_back({box->path, box->serial, box->port});
    }
  }
  return found;
}

OpenResult EmulatedHidBus::Open(const std::string& path) {
  ++opens_;
  EmulatedBox* box = Find(path);
  // Checks run in order: missing or unplugged, then permission, then a select fault on the chip.
  if (box == nullptr || !box->plugged) return {nullptr, OpenFailure::kNotFound};
  if (box->permissionDenied) return {nullptr, OpenFailure::kPermissionDenied};
  if (box->chip().HasFault(sim::Fault::Kind::kSelect)) return {nullptr, OpenFailure::kOther};
  // Replies queued for an earlier connection are dropped so the new one starts with an empty input
  // queue.
  box->pendingInput.clear();
  return {std::make_unique<EmulatedConnection>(*this, *box), OpenFailure::kNone};
}

WriteOutcome EmulatedHidBus::WriteTo(EmulatedBox& box, const Report& report) {
  if (!box.plugged) return WriteOutcome::kGone;
  journal_.push_back({box.path, report});
  const WriteFault fault = box.writeFaults.empty() ? WriteFault::kNone : TakeFront(box.writeFaults);
  const bool partial = fault != WriteFault::kNone;
  // Any scripted fault reports the write as incomplete, but only kIncompleteIgnored keeps the
  // firmware from seeing it.
  const bool carriedOut = fault != WriteFault::kIncompleteIgnored;
  if (carriedOut) Carry(box, report);
  return partial ? WriteOutcome::kIncomplete : WriteOutcome::kSent;
}

void EmulatedHidBus::Carry(EmulatedBox& box, const Report& report) {
  const bool applied = report[0] == static_cast<std::uint8_t>(CommandCode::kWriteEeprom) ||
                       report[0] == static_cast<std::uint8_t>(CommandCode::kConfigure);
  // Only one report is held back at a time; with applyLateBy 2 the held report is applied right
  // after the second later report is handled, its own reply discarded, and a write or configure
  // arriving while one is held is applied at once.
  if (applied && box.applyLateBy > 0 && !box.notYetApplied) {
    box.notYetApplied = report;
    box.reportsUntilApplied = box.applyLateBy;
    return;
  }
  if (std::optional<Report> reply = box.firmware.Handle(report)) {
    // readAllAltOptionsFlip is XORed into byte 7 of a READ_ALL reply; 0 leaves the reply
    // unchanged.
    if ((*reply)[0] == static_cast<std::uint8_t>(CommandCode::kReadAll)) (*reply)[7] ^= box.readAllAltOptionsFlip;
    box.pendingInput.push_back(*reply);
  }
  if (box.notYetApplied && --box.reportsUntilApplied == 0) {
    box.firmware.Handle(*box.notYetApplied);
    box.notYetApplied.reset();
  }
}

ReadOutcome EmulatedHidBus::ReadFrom(EmulatedBox& box, Report& into, int timeoutMs) {
  if (!box.plugged) return ReadOutcome::kGone;
  // Every read's timeout is recorded, including those that then time out.
  box.readTimeoutsMs.push_back(timeoutMs);
  const ReadFault fault = box.readFaults.empty() ? ReadFault::kOnTime : TakeFront(box.readFaults);
  if (fault == ReadFault::kLate) return ReadOutcome::kTimeout;  // the reply stays queued
  if (box.pendingInput.empty()) return ReadOutcome::kTimeout;
  const Report reply = TakeFront(box.pendingInput);
  switch (fault) {
    // Here the reply has already been taken off the queue, so a timeout or short read loses it.
    case ReadFault::kTimeout: return ReadOutcome::kTimeout;
    case ReadFault::kShort: return ReadOutcome::kShort;
    case ReadFault::kForeign: into = ForeignTo(reply); return ReadOutcome::kReport;
    case ReadFault::kForeignBefore:
      // The real reply goes back to the front, so the read after the foreign one receives it.
      box.pendingInput.push_front(reply);
      into = ForeignTo(reply);
      return ReadOutcome::kReport;
    case ReadFault::kOnTime:
    case ReadFault::kLate: break;
  }
  into = reply;
  return ReadOutcome::kReport;
}

EmulatedBox* EmulatedHidBus::Find(const std::string& path) {
  // Linear search by path; with duplicate paths the first box added wins.
  for (const auto& box : boxes_) {
    if (box->path == path) return box.get();
  }
  return nullptr;
}

}  // namespace kelvo::hid
