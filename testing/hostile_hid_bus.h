#pragma once
// A USB bus whose MCP2200 boxes misbehave as a script says: before every
// enumeration, open, write and read the script picks what happens. A box
// may answer correctly (from an emulated chip), with random bytes, a short
// report, a long report (more than the chip's 16 bytes, its reply at the
// start or further in), the wrong command echo, the reply to another
// request, a reply that arrives just after the read timed out, or not at
// all; commands may go out in part, be ignored, and the box may vanish
// between any two transactions. Every transaction is recorded, so that a
// test can hold the library's results against what the box really answered.
// A long report reaches the library as both transports hand it over: its
// first 16 bytes as a whole report (hidapi reads into a buffer of one report
// and hidraw drops the rest; the Windows transport reads the device's whole
// input report and keeps the 16 bytes after the report ID).
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "testing/emulated_mcp2200.h"
#include "simpleio/hid/hid_transport.h"

namespace kelvo::hid {

// Where the box's choices come from: fuzz input or a seeded random source.
class HostileScript {
 public:
  virtual ~HostileScript() = default;
  // The next choice; a script that has run out answers 0 from then on.
  virtual std::uint8_t Next() = 0;
};

// One transaction on a connection, in order.
struct HostileEvent {
  enum class Kind { kWrite, kRead, kDiscard };
  Kind kind;
  int connection = 0;  // numbered from 1 in the order of opening
  Report report{};     // the report written, or the report delivered by a read
  // The bytes the box sent for a delivered report: more than kReportSize for
  // a long one, of which `report` holds the first kReportSize.
  std::size_t length = kReportSize;
  WriteOutcome written = WriteOutcome::kSent;
  ReadOutcome read = ReadOutcome::kTimeout;
};

class HostileHidBus final : public HidBus {
 public:
  explicit HostileHidBus(HostileScript& script) : script_(script) {}

  // 0 to 3 devices; a box found gone before is plugged in again.
  std::vector<HidDeviceInfo> Enumerate(std::uint16_t vendorId, std::uint16_t productId) override;
  OpenResult Open(const std::string& path) override;

  const std::vector<HostileEvent>& Events() const { return events_; }
  // A report that was written to a connection after that connection had
  // reported the box gone; empty when that never happened.
  const std::vector<HostileEvent>& WritesAfterGone() const { return writesAfterGone_; }

 private:
  class Connection;
  struct Box {
    EmulatedMcp2200 firmware;
    bool gone = false;
    std::deque<Report> pending;   // replies that arrived and wait to be read
    std::vector<Report> replies;  // every reply the chip gave, for stale answers
  };

  WriteOutcome Write(Box& box, int connection, bool& connectionGone, const Report& report);
  ReadOutcome Read(Box& box, int connection, bool& connectionGone, Report& into);
  void Discard(Box& box, int connection);
  Report Distorted(const Box& box, const Report& honest, std::uint8_t how);
  std::vector<std::uint8_t> LongReport(const Report& honest);
  Report RandomReport();

  HostileScript& script_;
  std::map<std::string, Box> boxes_;
  std::vector<HostileEvent> events_;
  std::vector<HostileEvent> writesAfterGone_;
  int connections_ = 0;
};

}  // namespace kelvo::hid
