#pragma once
// One emulated MCP2200 at a kernel boundary, whatever that boundary is
// (/dev/uhid, or a USB gadget's /dev/hidgN): the chip model of
// testing/emulated_mcp2200 with its reply timing, its misbehaviour and the
// log of the reports it received. The kind of chip says how it is plugged
// in and how reports pass; the chip keeps its state while it is unplugged,
// as a box pulled out keeps its EEPROM.
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "testing/emulated_mcp2200.h"

namespace kelvo::kernel_chips {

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
  std::uint64_t atUs = 0;           // on the chips' clock (monotonic, from the program's start)
  std::vector<std::uint8_t> bytes;  // as they would cross the wire: no report ID
};

struct PendingInput {
  std::uint64_t dueUs = 0;
  std::vector<std::uint8_t> bytes;
};

struct ChipIdentity {
  std::string name;    // the steering's name of the chip
  std::string serial;  // the USB serial number string
  std::uint32_t vendor = 0x04D8;
  std::uint32_t product = 0x00DF;
};

class KernelChip {
 public:
  KernelChip(ChipIdentity identity, std::uint64_t replyDelayUs);
  virtual ~KernelChip() = default;
  KernelChip(const KernelChip&) = delete;
  KernelChip& operator=(const KernelChip&) = delete;

  // Plugs the chip in and waits (bounded) for its hidraw node. Returns the
  // node's path, or an error text starting with "error".
  std::string Plug(std::uint64_t nowUs);
  // Pulls the chip out; its replies still queued are dropped.
  void Unplug();
  bool Plugged() const { return Descriptor() >= 0; }
  // The descriptor on which the kernel hands the chip its reports.
  virtual int Descriptor() const = 0;
  // Takes every report the kernel has for this chip.
  virtual void Serve(std::uint64_t nowUs) = 0;

  // Sends every queued reply that is due and that the kernel takes now.
  void SendDue(std::uint64_t nowUs);
  // The earliest due time of a queued reply, unless the kernel has not
  // taken the one before (then WaitsToSend()).
  std::optional<std::uint64_t> NextDueUs() const;
  bool WaitsToSend() const { return waitsToSend_; }

  const ChipIdentity& Identity() const { return identity_; }
  const std::string& Node() const { return node_; }
  const std::vector<ReceivedReport>& Log() const { return log_; }
  void ClearLog() { log_.clear(); }

  hid::EmulatedMcp2200 model;
  std::uint64_t replyDelayUs;
  Misbehaviour misbehaviour = Misbehaviour::kNone;
  std::uint64_t lateMs = 1500;
  // The number of reports after which the chip is pulled out, in the
  // middle of whatever the program is doing; nullopt for never.
  std::optional<int> unplugAfter;

 protected:
  // The kind's own plugging: returns the hidraw node or an error text.
  virtual std::string Connect() = 0;
  virtual void Disconnect() = 0;
  // Hands one input report to the kernel; false when it cannot take it yet.
  virtual bool SendInput(const std::vector<std::uint8_t>& bytes) = 0;
  // One output report as it crossed the wire (16 bytes for a well-formed one).
  void TakeReport(std::vector<std::uint8_t> bytes, std::uint64_t nowUs);

 private:
  void Answer(const hid::Report& reply, std::uint64_t nowUs);

  ChipIdentity identity_;
  std::string node_;
  std::uint64_t lastDueUs_ = 0;
  bool waitsToSend_ = false;
  std::deque<PendingInput> pending_;
  std::vector<ReceivedReport> log_;
};

// Microseconds of CLOCK_MONOTONIC since the first call.
std::uint64_t ChipClockUs();

// Waits up to 5 s for `find` to name a node that exists; empty if none came.
std::string WaitForNode(const std::function<std::string()>& find);

}  // namespace kelvo::kernel_chips
