#pragma once
// The access library over simulated boxes, behaving as the real one does:
// InitMCP2200 numbers the boxes on the bus that carry the vendor and product
// ID, that numbering holds until the next InitMCP2200 (a box unplugged since
// keeps its number and cannot be selected), one box at a time is selected,
// and every call is appended to the journal with its time since the last
// reset, as "5012 SetPin(3) = 0". Each call holds the store's lock from its
// read or change to its journal line, so the journal has the calls of all
// processes in the order they took effect.
//
// A failed SelectDevice leaves no box selected. Failures are negative codes
// (ConfigureMCP2200: 0), listed below. A bus that cannot be read or written
// makes the call fail as kSimBusUnavailable (Init: finds no box); the store's
// message is kept in LastStoreError, and the call's journal time counts
// from the reset time last seen.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "device/simple_io.h"
#include "base/clock.h"
#include "simpleio/sim/bus_store.h"
#include "simpleio/sim/file_bus_store.h"

namespace kelvo::sim {

inline constexpr std::int32_t kSimOk = 0;
inline constexpr std::int32_t kSimIndexOutOfRange = -1;  // SelectDevice: no such number
inline constexpr std::int32_t kSimUnplugged = -2;        // the box has left the bus
inline constexpr std::int32_t kSimInjectedFault = -3;    // a fault set with "fail"
inline constexpr std::int32_t kSimNoSelection = -4;      // no box is selected
inline constexpr std::int32_t kSimBadArgument = -5;      // pin, address or value out of range
inline constexpr std::int32_t kSimBusUnavailable = -6;   // the bus store failed

class SimLibrary final : public kelvo::SimpleIo {
 public:
  // Journal times are `clock` time minus the bus's reset time.
  SimLibrary(BusStore& store, const kelvo::Clock& clock);

  // Always 0.
  std::int32_t InitMCP2200(std::int32_t vendorId, std::int32_t productId) override;
  // 1 when a box is selected and still on the bus, else 0.
  std::int32_t IsConnected() override;
  // Boxes numbered by the last InitMCP2200; 0 before the first.
  std::int32_t GetNoOfDevices() override;
  // 0, or kSimIndexOutOfRange / kSimUnplugged / kSimInjectedFault.
  std::int32_t SelectDevice(DeviceIndex index) override;
  // The selected number, -1 for none.
  std::int32_t GetSelectedDevice() override;
  // The byte, or a negative code (no selection, address outside 0..255, fault).
  std::int32_t ReadEEPROM(std::int32_t address) override;
  // 0, or a negative code (no selection, address or value outside 0..255, fault).
  std::int32_t WriteEEPROM(std::int32_t address, std::int32_t value) override;
  // 0 with the pin's latch set / cleared, or a negative code (pin outside 0..7, no selection).
  std::int32_t SetPin(std::int32_t pin) override;
  std::int32_t ClearPin(std::int32_t pin) override;
  // A forced value when one is set, else the pin's level; negative for a bad pin or no selection.
  std::int32_t ReadPinValue(std::int32_t pin) override;
  // 1 with the configuration stored (default outputs kept; output latches set
  // to them except pins 3 and 4, which keep theirs); 0 for no selection or a fault.
  std::uint8_t ConfigureMCP2200(std::uint8_t ioMap, std::int32_t baudRate,
                                std::int32_t rxLedMode, std::int32_t txLedMode, bool flow,
                                bool uload, bool sspnd, bool invert) override;

  // The identity extension: the selected box's serial into `buffer` by the
  // contract of GetSelectedDeviceId (simpleio_abi.h): its length, or
  // SIMPLEIO_NO_DEVICE_ID (no selection, the box unplugged, the bus
  // unreadable) or SIMPLEIO_DEVICE_ID_TOO_LONG. Journaled as
  // "GetSelectedDeviceId(SIZE) = RESULT", as every call.
  std::int32_t GetSelectedDeviceId(char* buffer, std::int32_t size);

  // What the store reported for the last call, empty when it succeeded.
  const std::string& LastStoreError() const { return lastStoreError_; }

 private:
  using ChipRead = std::function<std::int32_t(const SimChip&)>;
  using ChipChange = std::function<std::int32_t(SimChip&)>;

  // Each runs one store operation for the call and notes the reset time.
  std::int32_t ReadBus(const std::function<std::int32_t(const SimBus&)>& inspect);
  std::int32_t ReadSelected(const ChipRead& read);
  // Stores the change only when it returns `success`.
  std::int32_t ChangeSelected(const ChipChange& change, std::int32_t success);
  const SimChip* SelectedChip(const SimBus& bus, std::int32_t& failure) const;
  std::int32_t Noted(const StoreStatus& status, std::int32_t result);
  void Journal(const std::string& call);

  BusStore& store_;
  const kelvo::Clock& clock_;
  std::vector<std::uint64_t> enumerated_;  // chip ids, by device number
  bool enumerationFailed_ = false;         // the last InitMCP2200 could not read the bus
  std::optional<std::size_t> selected_;
  std::uint64_t resetTimeMs_;  // of the bus as last seen
  std::string lastStoreError_;
};

}  // namespace kelvo::sim
