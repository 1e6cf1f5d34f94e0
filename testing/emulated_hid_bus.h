#pragma once
// A USB bus of emulated MCP2200 boxes behind the HID transport seam: boxes
// are plugged in and out, refuse to open, lose or shorten replies and send
// reports only in part when a test says so. Every report written is
// journaled, so tests can count the HID transactions of a call sequence.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testing/emulated_mcp2200.h"
#include "simpleio/hid/hid_transport.h"

namespace kelvo::hid {

// What happens to the next read of a device's connection.
enum class ReadFault {
  kOnTime,   // no fault: the reply arrives (to script faults of later reads)
  kTimeout,  // the reply is lost
  kShort,    // part of the reply arrives
  kLate,     // the reply arrives only after this read has timed out
  kForeign,  // a report arrives that answers another request
  kForeignBefore,  // a report that answers another request arrives first; the reply stays queued
};

// What happens to the next write to a device's connection.
enum class WriteFault {
  kNone,               // the whole report goes out (to script faults of later writes)
  kIncompleteIgnored,  // part of the report went out; the chip did nothing
  kIncompleteCarriedOut,  // reported as partial, yet the chip acted on it
};

struct EmulatedBox {
  std::string path;
  std::u16string serial;
  std::string port;  // the USB port path the system tells, empty for none
  EmulatedMcp2200 firmware;
  bool plugged = true;
  bool permissionDenied = false;
  std::deque<ReadFault> readFaults;
  std::deque<WriteFault> writeFaults;
  std::deque<Report> pendingInput;  // replies that arrived and wait to be read
  std::vector<int> readTimeoutsMs;  // the timeout of every read, in order
  // A chip that needs time: WRITE_EE and CONFIGURE take effect only after
  // this many further reports.
  int applyLateBy = 0;
  // A chip that reads its configuration back wrong: these bits of
  // Config_Alt_Options are flipped in every READ_ALL reply.
  std::uint8_t readAllAltOptionsFlip = 0;
  std::optional<Report> notYetApplied;
  int reportsUntilApplied = 0;

  sim::SimChip& chip() { return firmware.chip; }
};

struct JournalEntry {
  std::string path;
  Report report;
};

class EmulatedHidBus final : public HidBus {
 public:
  // Adds a plugged-in box. References stay valid as long as the bus.
  EmulatedBox& AddBox(std::string path, std::u16string serial = u"",
                      const sim::SimChip& chip = sim::SimChip{});
  EmulatedBox& Box(const std::string& path);

  // Plugged-in boxes whose chip has the vendor and product ID, in the order
  // they were added (the library must not rely on it).
  std::vector<HidDeviceInfo> Enumerate(std::uint16_t vendorId, std::uint16_t productId) override;
  OpenResult Open(const std::string& path) override;

  // Every output report that reached a device (also in part), in order.
  const std::vector<JournalEntry>& Journal() const { return journal_; }
  std::size_t Transactions() const { return journal_.size(); }
  void ClearJournal() { journal_.clear(); }
  // How many times Enumerate and Open were called.
  int Enumerations() const { return enumerations_; }
  int Opens() const { return opens_; }

  // Called by the connections.
  WriteOutcome WriteTo(EmulatedBox& box, const Report& report);
  ReadOutcome ReadFrom(EmulatedBox& box, Report& into, int timeoutMs);

 private:
  // The firmware carries out one report, as the box's faults allow.
  void Carry(EmulatedBox& box, const Report& report);
  EmulatedBox* Find(const std::string& path);

  std::vector<std::unique_ptr<EmulatedBox>> boxes_;
  std::vector<JournalEntry> journal_;
  int enumerations_ = 0;
  int opens_ = 0;
};

}  // namespace kelvo::hid
