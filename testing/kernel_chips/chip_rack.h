#pragma once
// The emulated chips of one scenario, of one kind (uhid or USB gadget), and
// the line commands that steer them: a scenario runner writes one command per line and reads one answer
// line, which starts with "ok" or "error".
//
//   plug NAME [serial=S] [vendor=HEX] [product=HEX]  -> ok /dev/hidrawN
//   unplug NAME
//   unplug-after NAME N        pulled out on the N-th report from now
//   alias NAME TEXT            a valid alias record holding TEXT (UTF-8)
//   invalidate NAME            the record's checksum broken (0xAA at 250)
//   eeprom NAME ADDRESS VALUE  one EEPROM byte (decimal)
//   input NAME PIN LEVEL       the level applied to an input pin from outside
//   latch NAME PIN LEVEL       an output latch
//   config NAME IOMAP ALTPINS DEFAULTS ALTOPTIONS DIVISOR   (hex, hex, hex, hex, decimal)
//   delay NAME MICROSECONDS    the reply delay per report (at first 1000 at
//                              /dev/uhid, 0 on USB, whose frames are real)
//   misbehave NAME none|silent|late MS|short|wrong-command|wrong-address
//   state NAME                 -> ok plugged=.. node=.. latches=.. levels=.. config=.. eeprom=..
//   log NAME                   -> ok COUNT TIME_US:HEX ... (every report received,
//                              as it crossed the wire: without a report ID)
//   clear-log NAME
//   clock                      -> ok TIME_US on the chips' clock
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "testing/kernel_chips/kernel_chip.h"

namespace kelvo::kernel_chips {

// Makes a chip of the program's kind, not yet plugged in.
using ChipFactory = std::function<std::unique_ptr<KernelChip>(ChipIdentity)>;

class ChipRack {
 public:
  explicit ChipRack(ChipFactory factory) : factory_(std::move(factory)) {}

  // Carries out one command line; returns its answer line.
  std::string Execute(const std::string& line, std::uint64_t nowUs);

  // Every chip, plugged or not.
  std::vector<KernelChip*> Chips();

 private:
  KernelChip* Find(const std::string& name);
  std::string Plug(const std::vector<std::string>& words, std::uint64_t nowUs);
  std::string OnChip(KernelChip& chip, const std::vector<std::string>& words, const std::string& rest);

  ChipFactory factory_;
  std::map<std::string, std::unique_ptr<KernelChip>> chips_;
};

}  // namespace kelvo::kernel_chips
