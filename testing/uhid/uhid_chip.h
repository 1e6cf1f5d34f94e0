#pragma once
// One emulated MCP2200 at the kernel boundary: the chip model of
// testing/emulated_mcp2200 behind a /dev/uhid device, so that the kernel's
// hidraw driver, udev and hidapi see a box. The chip keeps its state while
// it is unplugged, as a box pulled out keeps its EEPROM.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "testing/emulated_mcp2200.h"

namespace kelvo::uhid {

struct Event;

// How a chip answers against the rules, until told otherwise.
enum class Misbehaviour {
  kNone,
  kSilent,        // no reply at all
  kLate,          // the reply after `lateMs`
  kShort,         // a reply of 8 bytes
  kWrongCommand,  // the reply carries another command code
  kWrongAddress,  // a READ_EE reply for the next address
};

struct ReceivedReport {
  std::uint64_t atUs = 0;  // on the chips' clock (monotonic, from the program's start)
  std::vector<std::uint8_t> bytes;  // as the kernel handed them over
};

struct PendingInput {
  std::uint64_t dueUs = 0;
  std::vector<std::uint8_t> bytes;
};

struct ChipIdentity {
  std::string name;    // the steering's name of the chip
  std::string serial;  // the HID uniq string, read as the USB serial number
  std::uint32_t vendor = 0x04D8;
  std::uint32_t product = 0x00DF;
};

class UhidChip {
 public:
  explicit UhidChip(ChipIdentity identity);
  ~UhidChip();
  UhidChip(const UhidChip&) = delete;
  UhidChip& operator=(const UhidChip&) = delete;

  // Creates the HID device and waits (at most 5 s) for its hidraw node.
  // Returns the node's path, or an error text starting with "error".
  std::string Plug(std::uint64_t nowUs);
  // Destroys the HID device; its reports still queued are dropped.
  void Unplug();
  bool Plugged() const { return fd_ >= 0; }
  int Descriptor() const { return fd_; }

  // Takes every event the kernel has for this chip; output reports go to
  // the model and queue their replies. Unplugs when `unplugAfter` runs out.
  void Serve(std::uint64_t nowUs);
  // Sends every queued reply that is due.
  void SendDue(std::uint64_t nowUs);
  // The earliest due time of a queued reply.
  std::optional<std::uint64_t> NextDueUs() const;

  const ChipIdentity& Identity() const { return identity_; }
  const std::string& Node() const { return node_; }
  const std::vector<ReceivedReport>& Log() const { return log_; }
  void ClearLog() { log_.clear(); }

  hid::EmulatedMcp2200 model;
  std::uint64_t replyDelayUs = 1000;  // a full-speed interrupt endpoint's frame
  Misbehaviour misbehaviour = Misbehaviour::kNone;
  std::uint64_t lateMs = 1500;
  // The number of reports after which the chip is pulled out, in the
  // middle of whatever the program is doing; nullopt for never.
  std::optional<int> unplugAfter;

 private:
  void TakeOutput(const std::uint8_t* data, std::size_t size, std::uint64_t nowUs);
  void Answer(const hid::Report& reply, std::uint64_t nowUs);
  void RefuseReportRequest(const Event& event);
  std::string FindNode() const;

  ChipIdentity identity_;
  std::string phys_;
  int fd_ = -1;
  std::string node_;
  std::uint64_t lastDueUs_ = 0;
  std::deque<PendingInput> pending_;
  std::vector<ReceivedReport> log_;
};

// Microseconds of CLOCK_MONOTONIC since the first call.
std::uint64_t ChipClockUs();

}  // namespace kelvo::uhid
