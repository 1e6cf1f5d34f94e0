/*
 * SimLibrary imitates the MCP2200 library calls over a BusStore. InitMCP2200 records the ids of
 * matching chips in bus order, and SelectDevice picks an index into that list. Later calls read or
 * change the selected chip through ReadBus, ReadSelected or ChangeSelected. Each call opens a
 * CallScope on the store and passes its result through Noted, so a store failure becomes
 * kSimBusUnavailable. Each call then journals itself and its result, stamped with the milliseconds
 * since the bus's last reset.
 */
#include "simpleio/sim/sim_library.h"

#include "abi/device_id_buffer.h"
#include "device/call_format.h"

namespace kelvo::sim {
namespace {

// The switch pins, whose latches a real library restores after CONFIGURE.
constexpr std::uint8_t kSwitchPinsMask = (1u << 3) | (1u << 4);

bool IsPin(std::int32_t pin) { return pin >= 0 && pin < kPinCount; }
bool IsAddress(std::int32_t address) { return address >= 0 && address < kEepromSize; }
bool IsByte(std::int32_t value) { return value >= 0 && value <= 0xFF; }

// Assumes the value was range-checked first; a negative value would wrap to a huge index.
std::size_t At(std::int32_t indexOrAddress) { return static_cast<std::size_t>(indexOrAddress); }

}  // namespace

SimLibrary::SimLibrary(BusStore& store, const kelvo::Clock& clock)
    : store_(store), clock_(clock), resetTimeMs_(clock.NowMs()) {}

std::int32_t SimLibrary::InitMCP2200(std::int32_t vendorId, std::int32_t productId) {
  const CallScope call(store_);
  // A new enumeration drops the old selection, because old indexes no longer apply.
  enumerated_.clear();
  selected_.reset();
  // InitMCP2200 returns kSimOk even when the bus could not be read. The failure is kept and shows
  // up in GetNoOfDevices instead.
  enumerationFailed_ = ReadBus([&](const SimBus& bus) {
    for (const SimChip& chip : bus.chips) {
      // The list holds ids, not positions. A box unplugged later makes its index report
      // kSimUnplugged instead of shifting to another chip.
      if (chip.vendorId == vendorId && chip.productId == productId) enumerated_.push_back(chip.id);
    }
    return kSimOk;
  }) != kSimOk;
  Journal(FormatCall("InitMCP2200", {vendorId, productId}, kSimOk));
  return kSimOk;
}

std::int32_t SimLibrary::IsConnected() {
  const CallScope call(store_);
  // Any failure (no selection, unplugged, bus unreadable) counts as not connected, 0.
  const std::int32_t result = ReadSelected([](const SimChip&) { return 1; }) == 1 ? 1 : 0;
  Journal(FormatCall("IsConnected", {}, result));
  return result;
}

std::int32_t SimLibrary::GetNoOfDevices() {
  const CallScope call(store_);
  // An enumeration that could not read the bus found nothing: that is a
  // failure to tell, not a bus without boxes.
  const auto count = static_cast<std::int32_t>(enumerated_.size());
  const std::int32_t result =
      ReadBus([&](const SimBus&) { return enumerationFailed_ ? kSimBusUnavailable : count; });
  Journal(FormatCall("GetNoOfDevices", {}, result));
  return result;
}

std::int32_t SimLibrary::SelectDevice(DeviceIndex index) {
  const CallScope call(store_);
  // Cleared first, so a failed select leaves nothing selected.
  selected_.reset();
  const std::int32_t result = ReadBus([&](const SimBus& bus) {
    // The index is checked against the enumerated list, not the current bus. With two enumerated,
    // index 2 is out of range even if a third box was plugged in since.
    if (index < 0 || At(index) >= enumerated_.size()) return kSimIndexOutOfRange;
    const SimChip* chip = FindChip(bus, enumerated_[At(index)]);
    if (chip == nullptr) return kSimUnplugged;
    if (chip->HasFault(Fault::Kind::kSelect)) return kSimInjectedFault;
    selected_ = At(index);
    return kSimOk;
  });
  Journal(FormatCall("SelectDevice", {index}, result));
  return result;
}

std::int32_t SimLibrary::GetSelectedDevice() {
  const CallScope call(store_);
  // -1 when nothing is selected.
  const std::int32_t selected = selected_ ? static_cast<std::int32_t>(*selected_) : -1;
  const std::int32_t result = ReadBus([&](const SimBus&) { return selected; });
  Journal(FormatCall("GetSelectedDevice", {}, result));
  return result;
}

std::int32_t SimLibrary::GetSelectedDeviceId(char* buffer, std::int32_t size) {
  const CallScope call(store_);
  std::string serial;
  // The return value is ignored. On any failure, serial stays empty and CopyDeviceId receives
  // that.
  ReadSelected([&](const SimChip& chip) {
    serial = chip.serial;
    return kSimOk;
  });
  const std::int32_t result = abi::CopyDeviceId(serial, buffer, size);
  Journal(FormatCall("GetSelectedDeviceId", {size}, result));
  return result;
}

std::int32_t SimLibrary::ReadEEPROM(std::int32_t address) {
  const CallScope call(store_);
  const std::int32_t result = ReadSelected([&](const SimChip& chip) -> std::int32_t {
    if (!IsAddress(address)) return kSimBadArgument;
    // A fault covers one address only: "read:5" fails address 5 and no other.
    if (chip.HasFault(Fault::Kind::kRead, address)) return kSimInjectedFault;
    return chip.eeprom[At(address)];
  });
  Journal(FormatCall("ReadEEPROM", {address}, result));
  return result;
}

std::int32_t SimLibrary::WriteEEPROM(std::int32_t address, std::int32_t value) {
  const CallScope call(store_);
  const std::int32_t result = ChangeSelected(
      [&](SimChip& chip) {
        if (!IsAddress(address) || !IsByte(value)) return kSimBadArgument;
        if (chip.HasFault(Fault::Kind::kWrite, address)) return kSimInjectedFault;
        chip.eeprom[At(address)] = static_cast<std::uint8_t>(value);
        return kSimOk;
      },
      kSimOk);
  Journal(FormatCall("WriteEEPROM", {address, value}, result));
  return result;
}

std::int32_t SimLibrary::SetPin(std::int32_t pin) {
  const CallScope call(store_);
  const std::int32_t result = ChangeSelected(
      [&](SimChip& chip) {
        if (!IsPin(pin)) return kSimBadArgument;
        chip.SetLatch(pin, true);
        return kSimOk;
      },
      kSimOk);
  Journal(FormatCall("SetPin", {pin}, result));
  return result;
}

std::int32_t SimLibrary::ClearPin(std::int32_t pin) {
  const CallScope call(store_);
  const std::int32_t result = ChangeSelected(
      [&](SimChip& chip) {
        if (!IsPin(pin)) return kSimBadArgument;
        chip.SetLatch(pin, false);
        return kSimOk;
      },
      kSimOk);
  Journal(FormatCall("ClearPin", {pin}, result));
  return result;
}

std::int32_t SimLibrary::ReadPinValue(std::int32_t pin) {
  const CallScope call(store_);
  const std::int32_t result = ReadSelected([&](const SimChip& chip) {
    // A forced value is returned as it is, even outside 0..1.
    return IsPin(pin) ? chip.PinRead(pin) : kSimBadArgument;
  });
  Journal(FormatCall("ReadPinValue", {pin}, result));
  return result;
}

std::uint8_t SimLibrary::ConfigureMCP2200(std::uint8_t ioMap, std::int32_t baudRate,
                                          std::int32_t rxLedMode, std::int32_t txLedMode,
                                          bool flow, bool uload, bool sspnd, bool invert) {
  const CallScope call(store_);
  // The lambda returns 1 on success, and ChangeSelected must be told that value to store the
  // change.
  constexpr std::int32_t kConfigured = 1;
  const std::int32_t outcome = ChangeSelected(
      [&](SimChip& chip) {
        if (chip.HasFault(Fault::Kind::kConfigure)) return kSimInjectedFault;
        const std::optional<ChipConfig> config = ConfigForLibraryCall(
            chip.config, ioMap, baudRate, rxLedMode, txLedMode, flow, uload, sspnd, invert);
        if (!config) return kSimBadArgument;
        chip.config = *config;
        // Latches go to the default outputs, except that pins 3 and 4 keep theirs. Example:
        // defaultOutputs 0xFF and latches 0x08 give 0xE7 | 0x08 = 0xEF.
        chip.latches = static_cast<std::uint8_t>((chip.config.defaultOutputs & ~kSwitchPinsMask) |
                                                 (chip.latches & kSwitchPinsMask));
        return kConfigured;
      },
      kConfigured);
  // Every other outcome, bus failure included, gives 0.
  const std::uint8_t result = outcome == kConfigured ? 1 : 0;
  Journal(FormatCall("ConfigureMCP2200",
                     {ioMap, baudRate, rxLedMode, txLedMode, flow, uload, sspnd, invert}, result));
  return result;
}

std::int32_t SimLibrary::ReadBus(const std::function<std::int32_t(const SimBus&)>& inspect) {
  // Preset, so a read whose inspect never runs reports the bus as unavailable.
  std::int32_t result = kSimBusUnavailable;
  const StoreStatus status = store_.Read([&](const SimBus& bus) {
    // Each read refreshes the reset time, so journal times count from the latest reset, even one
    // made by another process.
    resetTimeMs_ = bus.resetTimeMs;
    result = inspect(bus);
  });
  return Noted(status, result);
}

std::int32_t SimLibrary::ReadSelected(const ChipRead& read) {
  return ReadBus([&](const SimBus& bus) {
    std::int32_t failure = kSimOk;
    const SimChip* chip = SelectedChip(bus, failure);
    return chip != nullptr ? read(*chip) : failure;
  });
}

std::int32_t SimLibrary::ChangeSelected(const ChipChange& change, std::int32_t success) {
  std::int32_t result = kSimBusUnavailable;
  const StoreStatus status = store_.Modify([&](SimBus& bus) {
    resetTimeMs_ = bus.resetTimeMs;
    // SelectedChip writes its failure straight into result. Returning false leaves the bus
    // unwritten.
    const SimChip* found = SelectedChip(bus, result);
    if (found == nullptr) return false;
    // Looked up again through the non-const FindChip to get a mutable chip.
    result = change(*FindChip(bus, found->id));
    // Only a result equal to `success` commits. For example, kSimBadArgument from SetPin leaves
    // the stored bus untouched.
    return result == success;
  });
  return Noted(status, result);
}

const SimChip* SimLibrary::SelectedChip(const SimBus& bus, std::int32_t& failure) const {
  if (!selected_) {
    failure = kSimNoSelection;
    return nullptr;
  }
  // selected_ is set only by SelectDevice after its index check, and InitMCP2200 clears it
  // together with the list, so the index is within enumerated_.
  const SimChip* chip = FindChip(bus, enumerated_[*selected_]);
  if (chip == nullptr) failure = kSimUnplugged;
  return chip;
}

std::int32_t SimLibrary::Noted(const StoreStatus& status, std::int32_t result) {
  // Replaced on every store access, so it describes only the latest call's bus access.
  lastStoreError_ = status.error;
  return status.Ok() ? result : kSimBusUnavailable;
}

void SimLibrary::Journal(const std::string& call) {
  const std::uint64_t now = clock_.NowMs();
  // A reset time later than now gives 0 instead of wrapping around.
  const std::uint64_t sinceReset = now >= resetTimeMs_ ? now - resetTimeMs_ : 0;
  const StoreStatus status = store_.AppendJournal(std::to_string(sinceReset) + " " + call);
  // A journal failure is recorded only when the call's own bus access did not fail, so the first
  // error of the call is kept.
  if (!status.Ok() && lastStoreError_.empty()) lastStoreError_ = status.error;
}

}  // namespace kelvo::sim
