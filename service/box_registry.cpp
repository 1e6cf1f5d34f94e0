/*
 * Keeps the known boxes with a parallel failure count and rebuilds both on each scan by matching
 * scanned boxes to known slots. It emits events for arrivals, alias changes, state changes,
 * removals and drops. After a scan, the scanned boxes come first in scan order, followed by the
 * unmatched connected boxes, now disconnected. Unmatched boxes that were already disconnected are
 * left out. Readings change state through Read, which stamps each change with the injected wall
 * clock.
 */
#include "service/box_registry.h"

#include <algorithm>

namespace kelvo::service {
namespace {

// A reading that fails this often in a row makes the state unknown: one
// failed read (a box busy with another program) says little.
constexpr int kFailedReadingsForUnknown = 3;

// Ids decide whenever either side has one, so a box with an id never matches one without. Without
// ids, the index must match, and then the alias record must be unchanged unless this index was
// just rewritten.
bool SameBox(const BoxStatus& known, const ScannedBox& scanned, DeviceIndex rewrittenIndex) {
  if (!scanned.id.empty() || !known.id.empty()) return known.id == scanned.id;
  if (known.index != scanned.index) return false;
  return scanned.index == rewrittenIndex ||
         (known.valid == scanned.valid && known.alias == scanned.alias);
}

}  // namespace

BoxRegistry::BoxRegistry(std::function<std::int64_t()> wallNowMs)
    : wallNowMs_(std::move(wallNowMs)) {}

// Connected slots are searched first. The second pass passes -1, so a disconnected box returns
// only with an unchanged record. boxes_.size() means no match.
std::size_t BoxRegistry::SlotOf(const ScannedBox& scanned, DeviceIndex rewrittenIndex) const {
  for (std::size_t slot = 0; slot < boxes_.size(); ++slot) {
    if (boxes_[slot].connected && SameBox(boxes_[slot], scanned, rewrittenIndex)) return slot;
  }
  for (std::size_t slot = 0; slot < boxes_.size(); ++slot) {
    if (SameBox(boxes_[slot], scanned, -1)) return slot;
  }
  return boxes_.size();
}

std::vector<BoxEvent> BoxRegistry::ApplyScan(const std::vector<ScannedBox>& scan,
                                             DeviceIndex rewrittenIndex) {
  enum class Change { kNone, kNew, kBack, kRenamed };
  std::vector<BoxEvent> events;
  std::vector<BoxStatus> boxes;
  std::vector<Tracking> tracking;
  std::vector<Change> changes;
  std::vector<bool> seen(boxes_.size(), false);

  for (const ScannedBox& scanned : scan) {
    const std::size_t slot = SlotOf(scanned, rewrittenIndex);
    // A slot already claimed earlier in this scan, as by a second box reporting the same id, makes
    // the later box count as new.
    const bool known = slot < boxes_.size() && !seen[slot];
    BoxStatus box = known ? boxes_[slot] : BoxStatus{};
    Change change = Change::kNone;
    if (!known) {
      change = Change::kNew;
    } else if (!box.connected) {
      change = Change::kBack;
    } else if (box.valid != scanned.valid || box.alias != scanned.alias) {
      change = Change::kRenamed;
    }
    if (known) seen[slot] = true;
    box.index = scanned.index;
    box.id = scanned.id;
    box.valid = scanned.valid;
    box.alias = scanned.alias;
    box.connected = true;
    boxes.push_back(box);
    // The failure count carries over with the box to its new position.
    tracking.push_back(known ? tracking_[slot] : Tracking{});
    changes.push_back(change);
  }
  for (std::size_t slot = 0; slot < boxes_.size(); ++slot) {
    if (seen[slot]) continue;
    if (!boxes_[slot].connected) {
      events.push_back({BoxEventKind::kDropped, boxes_[slot]});
      // Already disconnected and still missing: dropped from the list after its event.
      continue;
    }
    BoxStatus gone = boxes_[slot];
    gone.connected = false;
    // A disconnected box is no longer in a reset.
    gone.resetting = false;
    events.push_back({BoxEventKind::kRemoved, gone});
    boxes.push_back(gone);
    tracking.push_back(tracking_[slot]);
  }
  boxes_ = std::move(boxes);
  tracking_ = std::move(tracking);

  // A new box arrives with its first reading: that is no change of state.
  for (std::size_t slot = 0; slot < scan.size(); ++slot) {
    if (changes[slot] == Change::kNew) {
      Read(slot, scan[slot].on);
      // A new box's first reading raises no event and leaves lastChangedMs at 0.
      boxes_[slot].lastChangedMs = 0;
    } else {
      const auto read = Read(slot, scan[slot].on);
      events.insert(events.end(), read.begin(), read.end());
    }
    // The arrival event follows the box's state event, so it carries the state just read.
    if (changes[slot] == Change::kNew || changes[slot] == Change::kBack) {
      events.push_back({BoxEventKind::kArrived, boxes_[slot]});
    } else if (changes[slot] == Change::kRenamed) {
      events.push_back({BoxEventKind::kAliasChanged, boxes_[slot]});
    }
  }
  return events;
}

std::vector<BoxEvent> BoxRegistry::Read(std::size_t slot, const PinReading& reading) {
  std::vector<BoxEvent> events;
  BoxStatus& box = boxes_[slot];
  Tracking& track = tracking_[slot];
  PowerState state = box.state;
  if (reading) {
    track.failedReadings = 0;
    state = *reading ? PowerState::kOn : PowerState::kOff;
  } else if (++track.failedReadings >= kFailedReadingsForUnknown) {
    state = PowerState::kUnknown;
  }
  // No event and no new timestamp when the state is unchanged.
  if (state == box.state) return events;
  box.state = state;
  box.lastChangedMs = wallNowMs_();
  events.push_back({BoxEventKind::kStateChanged, box});
  return events;
}

std::vector<BoxEvent> BoxRegistry::ApplyReading(DeviceIndex index, const PinReading& reading) {
  for (std::size_t slot = 0; slot < boxes_.size(); ++slot) {
    // Disconnected boxes keep their last index and are skipped, so only a connected box at that
    // index is read.
    if (boxes_[slot].connected && boxes_[slot].index == index) return Read(slot, reading);
  }
  return {};
}

std::vector<BoxEvent> BoxRegistry::SetResetting(DeviceIndex index, bool resetting) {
  for (BoxStatus& box : boxes_) {
    // Setting the flag to its current value gives no event.
    if (!box.connected || box.index != index || box.resetting == resetting) continue;
    box.resetting = resetting;
    return {{BoxEventKind::kResetChanged, box}};
  }
  return {};
}

const BoxStatus* BoxRegistry::ConnectedAt(DeviceIndex index) const {
  for (const BoxStatus& box : boxes_) {
    if (box.connected && box.index == index) return &box;
  }
  return nullptr;
}

std::int32_t BoxRegistry::ConnectedCount() const {
  return static_cast<std::int32_t>(
      std::count_if(boxes_.begin(), boxes_.end(), [](const BoxStatus& box) { return box.connected; }));
}

// True when at least one listed box is disconnected.
bool BoxRegistry::AnyDisconnected() const { return ConnectedCount() != static_cast<std::int32_t>(boxes_.size()); }

}  // namespace kelvo::service
