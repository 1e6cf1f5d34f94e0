#pragma once
// The boxes the service knows and what it last read of them. Turns scans and
// pin readings into the events that the faces announce. No device calls.
#include <cstdint>
#include <functional>
#include <vector>

#include "service/box_scan.h"
#include "service/box_status.h"

namespace kelvo::service {

class BoxRegistry {
 public:
  // `wallNowMs`: Unix time in ms, for last_changed.
  explicit BoxRegistry(std::function<std::int64_t()> wallNowMs);

  // A whole scan: boxes found anew arrive, boxes missing turn disconnected,
  // and boxes that were already disconnected and are still missing are
  // dropped. A box is the same box as before when its id is; without ids,
  // when its index and its alias record are, or its index alone for the box
  // whose record the service itself has just written (`rewrittenIndex`).
  std::vector<BoxEvent> ApplyScan(const std::vector<ScannedBox>& scan,
                                  DeviceIndex rewrittenIndex = -1);

  // A reading of the box at `index`. A failed reading keeps the last state
  // until the third failure in a row, which makes it unknown.
  std::vector<BoxEvent> ApplyReading(DeviceIndex index, const PinReading& reading);

  std::vector<BoxEvent> SetResetting(DeviceIndex index, bool resetting);

  const std::vector<BoxStatus>& Boxes() const { return boxes_; }
  // The listed box at `index` that is connected; nullptr when none is.
  const BoxStatus* ConnectedAt(DeviceIndex index) const;
  std::int32_t ConnectedCount() const;
  bool AnyDisconnected() const;

 private:
  struct Tracking {
    int failedReadings = 0;
  };
  std::vector<BoxEvent> Read(std::size_t slot, const PinReading& reading);
  std::size_t SlotOf(const ScannedBox& scanned, DeviceIndex rewrittenIndex) const;

  std::function<std::int64_t()> wallNowMs_;
  std::vector<BoxStatus> boxes_;      // by index; disconnected ones keep their last index
  std::vector<Tracking> tracking_;    // parallel to boxes_
};

}  // namespace kelvo::service
