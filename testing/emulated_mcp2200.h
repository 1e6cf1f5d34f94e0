#pragma once
// The MCP2200's firmware as tests need it: answers the HID reports the way
// the chip does, acting on a simulated chip (EEPROM, configuration, output
// latches, outside pin levels and injected faults).
#include <cstdint>
#include <optional>
#include <vector>

#include "simpleio/hid/mcp2200_protocol.h"
#include "simpleio/sim/sim_chip.h"

namespace kelvo::hid {

class EmulatedMcp2200 {
 public:
  EmulatedMcp2200() = default;
  explicit EmulatedMcp2200(const sim::SimChip& initial) : chip(initial) {}

  // Carries out one output report. Returns the chip's reply for READ_EE and
  // READ_ALL, nullopt for the commands the chip does not answer, for
  // commands it does not know, and where an injected fault swallows it:
  // a read fault at an address gives no reply, a write fault leaves the
  // EEPROM byte unchanged, a configure fault leaves the configuration.
  std::optional<Report> Handle(const Report& request);

  // Command codes received that the firmware does not carry out (0x01, the
  // ID rewrite, among them).
  const std::vector<std::uint8_t>& UnknownCommands() const { return unknownCommands_; }

  sim::SimChip chip;

 private:
  void SetClearOutputs(const Report& request);
  void Configure(const Report& request);
  std::optional<Report> ReadEeprom(const Report& request);
  void WriteEeprom(const Report& request);
  Report ReadAll() const;
  bool DrivenByLatch(int pin) const;
  std::uint8_t PinLevels() const;

  std::uint8_t lastEepromAddress_ = 0;
  std::vector<std::uint8_t> unknownCommands_;
};

}  // namespace kelvo::hid
