/*
 * Parses the rack's line commands and applies them to the emulated chips. Execute splits a line
 * into words and handles clock and plug itself. For every other verb it finds the named chip and
 * hands it to OnChip, which changes the chip's model, timing or misbehaviour, or formats its state
 * or log. Chips are kept by name and created on their first plug; a later plug of the same name
 * reuses the chip, so its EEPROM and settings survive an unplug. A number that cannot be read
 * throws, and Execute turns that into one error line.
 */
#include "testing/kernel_chips/chip_rack.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "device/alias_record.h"
#include "text/utf.h"

namespace kelvo::kernel_chips {
namespace {

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  // Splits on any whitespace; repeated spaces give no empty words.
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// What follows the first `count` words of `line`.
std::string RestAfter(const std::string& line, std::size_t count) {
  // Only spaces separate words here; at ends on the space after word `count`, and everything after
  // that one space is returned as it stands. Example: "alias a  hi there" with count 2 gives " hi
  // there", the second space kept.
  std::size_t at = 0;
  for (std::size_t i = 0; i < count; ++i) {
    at = line.find_first_not_of(' ', at);
    at = line.find(' ', at);
    if (at == std::string::npos) return {};
  }
  return line.substr(at + 1);
}

std::string Hex(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  char digits[3];
  for (std::uint8_t byte : bytes) {
    // Two lowercase hex digits per byte with no separators; digits leaves room for the terminating
    // zero.
    std::snprintf(digits, sizeof digits, "%02x", byte);
    text += digits;
  }
  return text;
}

std::string Hex2(unsigned value) {
  char digits[8];
  // Masking to the low byte keeps the text at exactly two digits.
  std::snprintf(digits, sizeof digits, "%02x", value & 0xFFu);
  return digits;
}

unsigned Number(const std::string& text, int base) {
  std::size_t used = 0;
  // std::stoul throws when no number can be read; characters left after the number are refused as
  // well, so "12x" fails.
  const unsigned long value = std::stoul(text, &used, base);
  if (used != text.size()) throw std::invalid_argument(text);
  return static_cast<unsigned>(value);
}

std::optional<Misbehaviour> MisbehaviourNamed(const std::string& name) {
  if (name == "none") return Misbehaviour::kNone;
  if (name == "silent") return Misbehaviour::kSilent;
  if (name == "late") return Misbehaviour::kLate;
  if (name == "short") return Misbehaviour::kShort;
  if (name == "wrong-command") return Misbehaviour::kWrongCommand;
  if (name == "wrong-address") return Misbehaviour::kWrongAddress;
  return std::nullopt;
}

std::uint8_t Levels(const sim::SimChip& chip) {
  unsigned levels = 0;
  // Sets bit `pin` for each pin whose level is 1. Example: pins 0 and 3 at 1 give 0x09.
  for (int pin = 0; pin < sim::kPinCount; ++pin) levels |= static_cast<unsigned>(chip.PinLevel(pin)) << pin;
  return static_cast<std::uint8_t>(levels);
}

std::string StateOf(const KernelChip& chip) {
  const sim::SimChip& model = chip.model.chip;
  std::ostringstream out;
  // "-" stands in for no node, so each field stays one word; config gives four bytes in hex, then
  // the divisor in decimal.
  out << "ok plugged=" << (chip.Plugged() ? 1 : 0) << " node=" << (chip.Node().empty() ? "-" : chip.Node())
      << " latches=" << Hex2(model.latches) << " levels=" << Hex2(Levels(model))
      << " config=" << Hex2(model.config.ioMap) << "," << Hex2(model.config.altPins) << ","
      << Hex2(model.config.defaultOutputs) << "," << Hex2(model.config.altOptions) << ","
      << model.config.baudDivisor
      << " eeprom=" << Hex(std::vector<std::uint8_t>(model.eeprom.begin(), model.eeprom.end()));
  return out.str();
}

std::string LogOf(const KernelChip& chip) {
  std::string text = "ok " + std::to_string(chip.Log().size());
  for (const ReceivedReport& report : chip.Log()) {
    // Each entry is TIME:HEX with no spaces inside, so the answer splits back on spaces.
    text += " " + std::to_string(report.atUs) + ":" + Hex(report.bytes);
  }
  return text;
}

void StoreAlias(sim::SimChip& chip, const std::string& utf8) {
  // The record's bytes go from kAliasTextFirstAddress on; how many is set by the record, not by
  // the text's length.
  const AliasRecord record = AliasRecord::FromStoredText(Utf8ToUtf16(utf8));
  const auto bytes = record.Bytes();
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    chip.eeprom[static_cast<std::size_t>(kAliasTextFirstAddress) + i] = bytes[i];
  }
}

}  // namespace

std::vector<KernelChip*> ChipRack::Chips() {
  std::vector<KernelChip*> all;
  for (auto& [name, chip] : chips_) all.push_back(chip.get());
  return all;
}

KernelChip* ChipRack::Find(const std::string& name) {
  const auto found = chips_.find(name);
  return found == chips_.end() ? nullptr : found->second.get();
}

std::string ChipRack::Execute(const std::string& line, std::uint64_t nowUs) {
  const std::vector<std::string> words = Words(line);
  if (words.empty()) return "error empty command";
  try {
    // clock needs no chip name, so it is handled before the name check.
    if (words[0] == "clock") return "ok " + std::to_string(nowUs);
    if (words.size() < 2) return "error " + words[0] + " needs a chip name";
    // plug comes before the lookup because it is the one verb that may name a chip not yet made.
    if (words[0] == "plug") return Plug(words, nowUs);
    KernelChip* chip = Find(words[1]);
    if (chip == nullptr) return "error no chip named " + words[1];
    return OnChip(*chip, words, RestAfter(line, 2));
  } catch (const std::exception&) {
    return "error cannot read the numbers of: " + line;
  }
}

std::string ChipRack::Plug(const std::vector<std::string>& words, std::uint64_t nowUs) {
  KernelChip* chip = Find(words[1]);
  if (chip == nullptr) {
    ChipIdentity identity;
    identity.name = words[1];
    // Options are read only when the chip is new; serial= replaces this default.
    identity.serial = "KELVO-" + words[1];
    for (std::size_t i = 2; i < words.size(); ++i) {
      const std::string& word = words[i];
      if (word.rfind("serial=", 0) == 0) identity.serial = word.substr(7);
      else if (word.rfind("vendor=", 0) == 0) identity.vendor = Number(word.substr(7), 16);
      else if (word.rfind("product=", 0) == 0) identity.product = Number(word.substr(8), 16);
      else return "error unknown plug option " + word;
    }
    // The chip is stored before it is plugged, so if Plug fails it stays in the map and a later
    // plug tries it again.
    chip = (chips_[words[1]] = factory_(identity)).get();
  }
  const std::string node = chip->Plug(nowUs);
  // The kind's error text passes through as it is; a node path gets "ok" in front.
  return node.rfind("error", 0) == 0 ? node : "ok " + node;
}

std::string ChipRack::OnChip(KernelChip& chip, const std::vector<std::string>& words, const std::string& rest) {
  const std::string& verb = words[0];
  sim::SimChip& model = chip.model.chip;
  // A missing or unreadable argument throws, and Execute answers it with an error line.
  const auto argument = [&](std::size_t i, int base) {
    if (i >= words.size()) throw std::invalid_argument("missing");
    return Number(words[i], base);
  };
  if (verb == "unplug") chip.Unplug();
  else if (verb == "unplug-after") chip.unplugAfter = static_cast<int>(argument(2, 10));
  else if (verb == "alias") StoreAlias(model, rest);
  else if (verb == "invalidate") model.eeprom[kAliasChecksumHighAddress] = kAliasInvalidMarker;
  else if (verb == "eeprom") model.eeprom.at(argument(2, 10)) = static_cast<std::uint8_t>(argument(3, 10));
  else if (verb == "input" || verb == "latch") {
    const unsigned pin = argument(2, 10);
    if (pin >= sim::kPinCount) return "error no pin " + words[2];
    const auto bit = static_cast<std::uint8_t>(1u << pin);
    std::uint8_t& levels = verb == "input" ? model.inputs : model.latches;
    // Sets or clears only this pin's bit; any non-zero level counts as high.
    levels = static_cast<std::uint8_t>(argument(3, 10) ? levels | bit : levels & ~bit);
  } else if (verb == "config") {
    model.config.ioMap = static_cast<std::uint8_t>(argument(2, 16));
    model.config.altPins = static_cast<std::uint8_t>(argument(3, 16));
    model.config.defaultOutputs = static_cast<std::uint8_t>(argument(4, 16));
    model.config.altOptions = static_cast<std::uint8_t>(argument(5, 16));
    // Hex for the four byte fields, decimal for the divisor, in the order StateOf prints them.
    model.config.baudDivisor = static_cast<std::uint16_t>(argument(6, 10));
  } else if (verb == "delay") chip.replyDelayUs = argument(2, 10);
  else if (verb == "misbehave") {
    // A missing kind word becomes the empty name, which matches no kind and gives the error.
    const std::optional<Misbehaviour> kind = MisbehaviourNamed(words.size() > 2 ? words[2] : "");
    if (!kind) return "error unknown misbehaviour: " + rest;
    chip.misbehaviour = *kind;
    // The misbehaviour is set before MS is read, so an unreadable MS still leaves kLate set, with
    // lateMs unchanged.
    if (*kind == Misbehaviour::kLate) chip.lateMs = argument(3, 10);
  } else if (verb == "state") return StateOf(chip);
  else if (verb == "log") return LogOf(chip);
  else if (verb == "clear-log") chip.ClearLog();
  else return "error unknown command " + verb;
  // Every verb that only changes something answers a bare ok.
  return "ok";
}

}  // namespace kelvo::kernel_chips
