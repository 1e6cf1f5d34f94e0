#pragma once
// A timer of a form: an interval in milliseconds and an on/off state. The
// first tick comes one interval after it is switched on; setting the
// interval of a running timer restarts its period. The application fires
// ticks only between handlers, so a tick never interrupts one; a tick that
// became due during a long handler comes once, right after it.
#include <cstdint>
#include <optional>

#include "base/clock.h"
#include "toolkit/component.h"
#include "toolkit/form_design.h"

namespace kelvo::toolkit {

class Timer final : public Component {
 public:
  Timer(ComponentId id, const TimerDesign& design, const Clock& clock);

  std::uint32_t IntervalMs() const { return intervalMs_; }
  void SetIntervalMs(std::uint32_t intervalMs);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  // When the next tick is due; nullopt while off or with interval 0.
  std::optional<std::uint64_t> DueMs() const { return due_; }
  // Runs the tick handler if a tick is due at `nowMs`; the next period
  // starts now. True when it fired.
  bool FireIfDue(std::uint64_t nowMs);

  NotifyEvent onTimer;

 private:
  void Restart();

  const Clock& clock_;
  std::uint32_t intervalMs_;
  bool enabled_;
  std::optional<std::uint64_t> due_;
};

}  // namespace kelvo::toolkit
