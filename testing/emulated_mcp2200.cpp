/*
 * Plays the MCP2200 firmware against a simulated chip. Handle reads the command code in byte 0 and
 * hands the report to one private handler. Only EEPROM reads and READ_ALL build a reply.
 * SET_CLEAR_OUTPUTS and READ_ALL look at the current configuration through DrivenByLatch and
 * PinLevels. The one piece of state shared between calls is the address of the last successful
 * EEPROM read, which every later READ_ALL reports.
 */
#include "testing/emulated_mcp2200.h"

namespace kelvo::hid {
namespace {

// The pin that each Config_Alt_Pins bit takes from the GPIO function.
struct AltPin {
  std::uint8_t bit;
  int pin;
};
// Config_Alt_Pins bits other than these four take no pin from the latches.
constexpr AltPin kAltPins[] = {
    {kAltPinSuspend, 0}, {kAltPinUsbConfigured, 1}, {kAltPinRxLed, 6}, {kAltPinTxLed, 7}};

}  // namespace

std::optional<Report> EmulatedMcp2200::Handle(const Report& request) {
  switch (static_cast<CommandCode>(request[0])) {
    case CommandCode::kSetClearOutputs:
      SetClearOutputs(request);
      return std::nullopt;
    case CommandCode::kConfigure:
      Configure(request);
      return std::nullopt;
    case CommandCode::kReadEeprom:
      return ReadEeprom(request);
    case CommandCode::kWriteEeprom:
      WriteEeprom(request);
      return std::nullopt;
    case CommandCode::kReadAll:
      return ReadAll();
  }
  // Each handled command returns from inside the switch, so only codes outside the enum reach this
  // line, and they are kept in the order received.
  unknownCommands_.push_back(request[0]);
  return std::nullopt;
}

void EmulatedMcp2200::SetClearOutputs(const Report& request) {
  for (int pin = 0; pin < kPinCount; ++pin) {
    if (!DrivenByLatch(pin)) continue;
    // Clearing runs after setting, so a pin named in both masks ends low: request[11]=0x05 and
    // request[12]=0x04 leave pin 0 high and pin 2 low.
    if ((request[11] >> pin) & 1) chip.SetLatch(pin, true);
    if ((request[12] >> pin) & 1) chip.SetLatch(pin, false);
  }
}

// The chip keeps the new configuration and restarts its outputs from the
// default values.
void EmulatedMcp2200::Configure(const Report& request) {
  if (chip.HasFault(sim::Fault::Kind::kConfigure)) return;
  chip.config.ioMap = request[4];
  chip.config.altPins = request[5];
  chip.config.defaultOutputs = request[6];
  chip.config.altOptions = request[7];
  // Byte 8 is the high byte: bytes 0x01 and 0x38 give a divisor of 0x0138 (312).
  chip.config.baudDivisor = static_cast<std::uint16_t>((request[8] << 8) | request[9]);
  // Every output starts again from the new defaults, including latches set earlier by
  // SET_CLEAR_OUTPUTS.
  chip.latches = chip.config.defaultOutputs;
}

std::optional<Report> EmulatedMcp2200::ReadEeprom(const Report& request) {
  const std::uint8_t address = request[1];
  if (chip.HasFault(sim::Fault::Kind::kRead, address)) return std::nullopt;
  // This is updated only after the fault check, so a failed read leaves READ_ALL reporting the
  // address of the previous good read.
  lastEepromAddress_ = address;
  Report reply{};
  reply[0] = request[0];
  reply[1] = address;
  reply[3] = chip.eeprom[address];
  return reply;
}

void EmulatedMcp2200::WriteEeprom(const Report& request) {
  const std::uint8_t address = request[1];
  if (chip.HasFault(sim::Fault::Kind::kWrite, address)) return;
  chip.eeprom[address] = request[2];
}

Report EmulatedMcp2200::ReadAll() const {
  Report reply{};
  reply[0] = static_cast<std::uint8_t>(CommandCode::kReadAll);
  reply[1] = lastEepromAddress_;
  // Before any successful EEPROM read, this reports address 0 and its byte.
  reply[3] = chip.eeprom[lastEepromAddress_];
  reply[4] = chip.config.ioMap;
  reply[5] = chip.config.altPins;
  reply[6] = chip.config.defaultOutputs;
  reply[7] = chip.config.altOptions;
  reply[8] = static_cast<std::uint8_t>(chip.config.baudDivisor >> 8);
  reply[9] = static_cast<std::uint8_t>(chip.config.baudDivisor & 0xFF);
  reply[10] = PinLevels();
  return reply;
}

// Only an output that is not given to an alternate function follows
// SET_CLEAR_OUTPUTS.
bool EmulatedMcp2200::DrivenByLatch(int pin) const {
  // A set ioMap bit takes the pin away from the latches, and so does an alternate function that
  // owns the pin.
  if ((chip.config.ioMap >> pin) & 1) return false;
  for (const AltPin& alt : kAltPins) {
    if (alt.pin == pin && (chip.config.altPins & alt.bit)) return false;
  }
  return true;
}

// A forced reading stands for a level applied from outside, so the chip
// reports any non-zero forced value as high.
std::uint8_t EmulatedMcp2200::PinLevels() const {
  std::uint8_t levels = 0;
  for (int pin = 0; pin < kPinCount; ++pin) {
    const auto& forced = chip.forcedReads[static_cast<std::size_t>(pin)];
    // The forced value takes precedence over the simulated level whenever one is set for the pin.
    const bool high = forced ? *forced != 0 : chip.PinLevel(pin) != 0;
    if (high) levels = static_cast<std::uint8_t>(levels | (1u << pin));
  }
  return levels;
}

}  // namespace kelvo::hid
