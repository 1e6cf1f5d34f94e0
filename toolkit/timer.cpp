/*
 * Tracks a timer's next due time. Restart recomputes it from the clock whenever the interval or
 * on/off state changes, and FireIfDue compares it with the caller's time.
 */
#include "toolkit/timer.h"

namespace kelvo::toolkit {

Timer::Timer(ComponentId id, const TimerDesign& design, const Clock& clock)
    : Component(id, std::string(design.name)),
      clock_(clock),
      intervalMs_(design.intervalMs),
      enabled_(design.enabled) {
  Restart();
}

void Timer::SetIntervalMs(std::uint32_t intervalMs) {
  intervalMs_ = intervalMs;
  Restart();
}

void Timer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Restart();
}

bool Timer::FireIfDue(std::uint64_t nowMs) {
  if (!due_ || *due_ > nowMs) return false;
  // The next period counts from nowMs, not the old due time. With interval 100, due at 1000 and
  // fired at 1350, the next tick is due at 1450.
  due_ = nowMs + intervalMs_;
  if (onTimer) onTimer(*this);
  return true;
}

void Timer::Restart() {
  if (enabled_ && intervalMs_ > 0) {
    due_ = clock_.NowMs() + intervalMs_;
  } else {
    due_.reset();
  }
}

}  // namespace kelvo::toolkit
