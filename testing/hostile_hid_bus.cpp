/*
 * Simulates a bus of misbehaving boxes, with every decision drawn from a HostileScript. Enumerate
 * and Open decide which boxes appear and whether opening fails. Each Connection forwards its
 * writes, reads and discards to the bus along with its number and its own gone flag. A Box stays
 * in boxes_ under its path across enumerations. Writes carried out by the firmware queue replies
 * in pending, which reads then deliver, distort, drop or delay. Every write, read and discard is
 * appended to events_.
 */
#include "testing/hostile_hid_bus.h"

#include <algorithm>
#include <cstddef>

namespace kelvo::hid {
namespace {

// The script's byte for each decision is read modulo these; the honest
// behaviour takes the remaining values, so that a script of zeros (or one
// that has run out) gives a box that behaves.
constexpr std::uint8_t kWriteChoices = 16;
constexpr std::uint8_t kReadChoices = 16;

// Only choices 1 to 4 misbehave; 5 to 15 fall through to the default and act as kWriteHonest.
enum WriteChoice : std::uint8_t {
  kWriteHonest = 0,
  kWriteGone = 1,
  kWriteIncompleteIgnored = 2,
  kWriteIncompleteCarriedOut = 3,
  kWriteSentButIgnored = 4,
};

enum ReadChoice : std::uint8_t {
  kReadHonest = 0,
  kReadGone = 1,
  kReadTimeout = 2,
  kReadShort = 3,
  kReadRandom = 4,
  kReadWrongEcho = 5,
  kReadOtherAddress = 6,
  kReadStale = 7,
  kReadLate = 8,
  kReadFlippedByte = 9,
  kReadLong = 10,
  kReadLastMisbehaviour = kReadLong,
};
static_assert(kReadLastMisbehaviour < kReadChoices, "every misbehaviour must be reachable from a script byte");

constexpr std::uint8_t kKnownCommands[] = {0x08, 0x10, 0x20, 0x40, 0x80};

// Values above kReadLong also count as honest: byte 27 gives 27 % 16 = 11.
bool IsHonest(std::uint8_t readChoice) { return readChoice == kReadHonest || readChoice > kReadLastMisbehaviour; }

}  // namespace

class HostileHidBus::Connection final : public HidConnection {
 public:
  Connection(HostileHidBus& bus, Box& box, int number) : bus_(bus), box_(box), number_(number) {}

  // gone_ is passed by reference so the bus can mark this connection gone; Write then records any
  // later write on it.
  WriteOutcome Write(const Report& report) override { return bus_.Write(box_, number_, gone_, report); }
  ReadOutcome Read(Report& into, int) override { return bus_.Read(box_, number_, gone_, into); }
  void DiscardPendingInput() override { bus_.Discard(box_, number_); }

 private:
  HostileHidBus& bus_;
  Box& box_;
  int number_;
  bool gone_ = false;
};

std::vector<HidDeviceInfo> HostileHidBus::Enumerate(std::uint16_t, std::uint16_t) {
  std::vector<HidDeviceInfo> found;
  // Paths can repeat: draws 2, 1, 1 list "/dev/hidraw1" twice, and both entries refer to the same
  // Box.
  const int count = script_.Next() % 4;
  for (int i = 0; i < count; ++i) {
    const std::string path = "/dev/hidraw" + std::to_string(script_.Next() % 4);
    Box& box = boxes_[path];
    // A reused Box keeps its firmware state and its reply history when plugged in again.
    box.gone = false;
    found.push_back({path, u""});
  }
  return found;
}

OpenResult HostileHidBus::Open(const std::string& path) {
  const auto it = boxes_.find(path);
  // A box that was never enumerated, or that is gone, fails to open without consuming a script
  // byte.
  if (it == boxes_.end() || it->second.gone) return {nullptr, OpenFailure::kNotFound};
  // Draws of 1 to 3 (out of 8) fail; 0 and 4 to 7 open.
  switch (script_.Next() % 8) {
    case 1: return {nullptr, OpenFailure::kNotFound};
    case 2: return {nullptr, OpenFailure::kPermissionDenied};
    case 3: return {nullptr, OpenFailure::kOther};
    default: break;
  }
  // Replies left over from an earlier connection are dropped before the new one starts.
  it->second.pending.clear();
  return {std::make_unique<Connection>(*this, it->second, ++connections_), OpenFailure::kNone};
}

WriteOutcome HostileHidBus::Write(Box& box, int connection, bool& connectionGone, const Report& report) {
  HostileEvent event{HostileEvent::Kind::kWrite, connection, report};
  // Recorded before this write's own outcome is chosen, so every write sent after gone is caught.
  if (connectionGone) writesAfterGone_.push_back(event);
  // A box that is already gone consumes no script byte.
  const std::uint8_t choice = box.gone ? std::uint8_t{kWriteGone} : static_cast<std::uint8_t>(script_.Next() % kWriteChoices);
  bool carriedOut = true;
  switch (choice) {
    case kWriteGone:
      box.gone = connectionGone = true;
      event.written = WriteOutcome::kGone;
      carriedOut = false;
      break;
    case kWriteIncompleteIgnored:
      event.written = WriteOutcome::kIncomplete;
      carriedOut = false;
      break;
    // The firmware carries out the command, yet the caller is told the write was incomplete.
    case kWriteIncompleteCarriedOut: event.written = WriteOutcome::kIncomplete; break;
    case kWriteSentButIgnored: carriedOut = false; break;
    default: break;
  }
  // The firmware never sees an unknown command: the checks count those apart.
  bool known = false;
  for (std::uint8_t command : kKnownCommands) known = known || report[0] == command;
  if (carriedOut && known) {
    // Only actual replies are queued, and also kept for stale answers.
    if (const auto reply = box.firmware.Handle(report)) {
      box.pending.push_back(*reply);
      box.replies.push_back(*reply);
    }
  }
  events_.push_back(event);
  return event.written;
}

ReadOutcome HostileHidBus::Read(Box& box, int connection, bool& connectionGone, Report& into) {
  HostileEvent event{HostileEvent::Kind::kRead, connection};
  const std::uint8_t choice = box.gone ? std::uint8_t{kReadGone} : static_cast<std::uint8_t>(script_.Next() % kReadChoices);
  switch (choice) {
    case kReadGone:
      box.gone = connectionGone = true;
      event.read = ReadOutcome::kGone;
      break;
    case kReadTimeout:
    case kReadLate:
      // Late: the reply stays queued and arrives after this read gave up.
      if (choice == kReadTimeout && !box.pending.empty()) box.pending.pop_front();
      event.read = ReadOutcome::kTimeout;
      break;
    case kReadShort:
      // The reply is consumed but `into` is left untouched.
      if (!box.pending.empty()) box.pending.pop_front();
      event.read = ReadOutcome::kShort;
      break;
    default: {
      Report honest{};
      if (!box.pending.empty()) {
        honest = box.pending.front();
        box.pending.pop_front();
      } else if (IsHonest(choice)) {
        event.read = ReadOutcome::kTimeout;  // nothing to answer
        break;
      }
      event.read = ReadOutcome::kReport;
      if (choice == kReadLong) {
        const std::vector<std::uint8_t> sent = LongReport(honest);
        event.length = sent.size();
        // Only the first kReportSize bytes are delivered, while `length` records the full size.
        std::copy_n(sent.begin(), kReportSize, event.report.begin());
      } else {
        event.report = IsHonest(choice) ? honest : Distorted(box, honest, choice);
      }
      // `into` is written only for a delivered report.
      into = event.report;
      break;
    }
  }
  events_.push_back(event);
  return event.read;
}

void HostileHidBus::Discard(Box& box, int connection) {
  // Now and then a reply is still on its way and escapes the discard.
  if (script_.Next() % 8 == 1 && !box.pending.empty()) {
    const Report late = box.pending.back();
    box.pending.clear();
    box.pending.push_back(late);
  } else {
    box.pending.clear();
  }
  events_.push_back({HostileEvent::Kind::kDiscard, connection});
}

Report HostileHidBus::Distorted(const Box& box, const Report& honest, std::uint8_t how) {
  Report report = honest;
  switch (how) {
    case kReadRandom: return RandomReport();
    case kReadWrongEcho:
      report[0] = static_cast<std::uint8_t>(kKnownCommands[script_.Next() % 5] ^ (script_.Next() % 2));
      // Flipping one bit guarantees the echo differs from the honest one.
      if (report[0] == honest[0]) report[0] ^= 0x20;
      return report;
    case kReadOtherAddress:
      report[0] = 0x20;
      // Adding 1 to 255 means the byte at index 1 never equals the honest one, modulo 256.
      report[1] = static_cast<std::uint8_t>(honest[1] + 1 + script_.Next() % 255);
      report[3] = script_.Next();
      return report;
    case kReadStale:
      if (box.replies.empty()) return RandomReport();
      // The chosen reply may be the very one being replaced, so a stale answer can look correct.
      return box.replies[script_.Next() % box.replies.size()];
    default:  // kReadFlippedByte
      // One bit flips in bytes 1 to 15; byte 0 is left intact.
      report[1 + script_.Next() % 15] ^= static_cast<std::uint8_t>(1u << (script_.Next() % 8));
      return report;
  }
}

// 17 to 64 bytes, the reply at the start or further in (as behind a header
// the library does not expect); one script byte fills the rest, so that a
// long report costs the fuzz input a few bytes only.
std::vector<std::uint8_t> HostileHidBus::LongReport(const Report& honest) {
  // The length is 16 + 1 + (0 to 47), so 17 to 64 bytes.
  const std::size_t length = kReportSize + 1 + script_.Next() % 48;
  // Offset 0, or 1 to length − 16 so the reply still fits: length 17 allows only offset 1.
  const std::size_t offset = script_.Next() % 2 == 0 ? 0 : 1 + script_.Next() % (length - kReportSize);
  std::vector<std::uint8_t> bytes(length, script_.Next());
  std::copy(honest.begin(), honest.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
  return bytes;
}

Report HostileHidBus::RandomReport() {
  Report report{};
  for (std::uint8_t& byte : report) byte = script_.Next();
  return report;
}

}  // namespace kelvo::hid
