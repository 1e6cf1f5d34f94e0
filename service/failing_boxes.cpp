/*
 * Wraps the library and forwards every call to io_. ReadEEPROM and ReadPinValue go through Read,
 * which keys each failure by the index last selected successfully. For that reason SelectDevice
 * must come before the reads of a box: it clears the failure code of the visit and sets the reply
 * wait for the box. Failed sets a doubling back-off, and Resting, FirstDue, NextDueMs and Postpone
 * compare its dueMs against the clock. ScanStarts and Renumbered together drop entries that a
 * renumbering scan has made stale.
 */
#include "service/failing_boxes.h"

#include <algorithm>

namespace kelvo::service {

FailingBoxes::FailingBoxes(SimpleIo& io, ReplyTimeoutControl* timeouts, const Clock& clock, std::uint32_t pollMs)
    : io_(io), timeouts_(timeouts), clock_(clock), pollMs_(pollMs) {}

// A box that is not in failing_ never rests; a failing one rests until its dueMs is reached.
bool FailingBoxes::Resting(DeviceIndex index) const {
  const auto it = failing_.find(index);
  return it != failing_.end() && clock_.NowMs() < it->second.dueMs;
}

std::optional<DeviceIndex> FailingBoxes::FirstDue() const {
  std::optional<DeviceIndex> first;
  std::uint64_t firstDueMs = 0;
  for (const auto& [index, backoff] : failing_) {
    // Skips boxes not yet due and any box that is not strictly earlier than the best so far, so a
    // tie keeps the lowest index, which comes first in map order.
    if (backoff.dueMs > clock_.NowMs() || (first && backoff.dueMs >= firstDueMs)) continue;
    first = index;
    firstDueMs = backoff.dueMs;
  }
  return first;
}

std::optional<std::uint64_t> FailingBoxes::NextDueMs() const {
  std::optional<std::uint64_t> next;
  for (const auto& [index, backoff] : failing_) next = std::min(next.value_or(backoff.dueMs), backoff.dueMs);
  return next;
}

void FailingBoxes::ScanStarts() { ++scan_; }

void FailingBoxes::Renumbered() {
  // Keeps only entries whose last failure fell in the current scan, because their index was found
  // by that scan itself.
  std::erase_if(failing_, [this](const auto& entry) { return entry.second.scan != scan_; });
}

void FailingBoxes::Postpone(DeviceIndex index) {
  const auto it = failing_.find(index);
  // Only a box that is already due moves. A box whose read failed in this poll already got a later
  // dueMs from Failed.
  if (it != failing_.end() && it->second.dueMs <= clock_.NowMs()) it->second.dueMs = clock_.NowMs() + it->second.intervalMs;
}

std::int32_t FailingBoxes::InitMCP2200(std::int32_t vendorId, std::int32_t productId) {
  selected_ = -1;  // the library closes the selected device
  return io_.InitMCP2200(vendorId, productId);
}

std::int32_t FailingBoxes::SelectDevice(DeviceIndex index) {
  const std::int32_t selected = io_.SelectDevice(index);
  // Tracking applies only after a successful selection; after a failed one, reads go straight to
  // the library untracked.
  selected_ = selected == 0 ? index : -1;
  failedSinceSelected_ = 0;
  UseShortWait(selected_ >= 0 && IsFailing(selected_));
  return selected;
}

std::int32_t FailingBoxes::ReadEEPROM(std::int32_t address) {
  return Read([&] { return io_.ReadEEPROM(address); });
}

std::int32_t FailingBoxes::ReadPinValue(std::int32_t pin) {
  return Read([&] { return io_.ReadPinValue(pin); });
}

template <typename Call>
std::int32_t FailingBoxes::Read(Call call) {
  if (selected_ < 0) return call();
  // Later reads of a failing box in the same visit return the first failure code without asking
  // the box.
  if (failedSinceSelected_ != 0 && IsFailing(selected_)) return failedSinceSelected_;
  const std::int32_t result = call();
  if (result < 0) {
    failedSinceSelected_ = result;
    Failed(selected_);
    UseShortWait(true);
  } else if (failing_.erase(selected_) != 0) {
    UseShortWait(false);
  }
  return result;
}

void FailingBoxes::Failed(DeviceIndex index) {
  const auto [it, first] = failing_.try_emplace(index);
  Backoff& backoff = it->second;
  const std::uint32_t most = std::max(pollMs_, kMostFailingPollMs);
  // With pollMs 2000 the intervals run 4000, 8000, 16000, then 30000 from then on; a pollMs above
  // 30000 makes pollMs itself the cap.
  backoff.intervalMs = first ? std::min(2 * pollMs_, most) : std::min(2 * backoff.intervalMs, most);
  backoff.dueMs = clock_.NowMs() + backoff.intervalMs;
  backoff.scan = scan_;
}

void FailingBoxes::UseShortWait(bool shortWait) {
  if (timeouts_ == nullptr || shortWait == shortWait_) return;
  // shortWait_ becomes true only if the library accepts the shorter wait, so a refused request is
  // tried again next time; turning it off always restores the default.
  shortWait_ = shortWait && timeouts_->SetReplyTimeoutMs(std::min(kFailingReplyMs, timeouts_->DefaultMs()));
  if (!shortWait) timeouts_->SetReplyTimeoutMs(timeouts_->DefaultMs());
}

}  // namespace kelvo::service
