#pragma once
// The emulated chips of one scenario and the line commands that steer
// them: a scenario runner writes one command per line and reads one answer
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
//   delay NAME MICROSECONDS    the reply delay per report (1000 at first)
//   misbehave NAME none|silent|late MS|short|wrong-command|wrong-address
//   state NAME                 -> ok plugged=.. node=.. latches=.. levels=.. config=.. eeprom=..
//   log NAME                   -> ok COUNT TIME_US:HEX ... (every report received)
//   clear-log NAME
//   clock                      -> ok TIME_US on the chips' clock
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "testing/uhid/uhid_chip.h"

namespace kelvo::uhid {

class ChipRack {
 public:
  // Carries out one command line; returns its answer line.
  std::string Execute(const std::string& line, std::uint64_t nowUs);

  // Every chip, plugged or not.
  std::vector<UhidChip*> Chips();

 private:
  UhidChip* Find(const std::string& name);
  std::string Plug(const std::vector<std::string>& words, std::uint64_t nowUs);
  std::string OnChip(UhidChip& chip, const std::vector<std::string>& words, const std::string& rest);

  std::map<std::string, std::unique_ptr<UhidChip>> chips_;
};

}  // namespace kelvo::uhid
