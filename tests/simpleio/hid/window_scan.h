#pragma once
// The library calls of the window's device scan and the row selection that
// ends it, in their order, for counting what they cost on a chip: enumerate,
// read every box's alias, select device 0, then select row 0 and read its
// switch state.
#include <string>
#include <vector>

#include "device/alias_record.h"
#include "device/simple_io.h"
#include "device/switching.h"

namespace kelvo::hid::testing {

struct ScannedRow {
  DeviceIndex index;
  AliasReadResult alias;
};

struct ScanResult {
  std::vector<ScannedRow> rows;
  std::u16string state;  // of row 0, empty without rows
};

inline ScanResult ScanLikeTheWindow(SimpleIo& io) {
  ScanResult result;
  io.InitMCP2200(kKelvoVendorId, kKelvoProductId);
  io.IsConnected();
  const std::int32_t count = io.GetNoOfDevices();
  for (DeviceIndex i = 0; i < count; ++i) {
    if (io.SelectDevice(i) != 0) continue;
    result.rows.push_back({i, ReadAliasRecord(io)});
  }
  if (count > 0) io.SelectDevice(0);
  if (result.rows.empty()) return result;
  if (io.SelectDevice(0) == 0) {
    io.GetSelectedDevice();
    io.IsConnected();
    result.state = SwitchStateText(io);
  }
  io.IsConnected();
  return result;
}

}  // namespace kelvo::hid::testing
