#pragma once
// When a hint shows and hides. The pointer resting on a control shows that
// control's effective hint after the hint pause; it hides by itself after
// the hint hide pause, or at once when the pointer moves to another control.
#include <cstdint>
#include <optional>

#include "base/clock.h"
#include "toolkit/backend.h"

namespace kelvo::toolkit {

class Control;

class HintEngine {
 public:
  HintEngine(Backend& backend, const Clock& clock) : backend_(backend), clock_(clock) {}

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  std::uint32_t PauseMs() const { return pauseMs_; }
  void SetPauseMs(std::uint32_t ms) { pauseMs_ = ms; }
  std::uint32_t HidePauseMs() const { return hidePauseMs_; }
  void SetHidePauseMs(std::uint32_t ms) { hidePauseMs_ = ms; }

  // `control` is now under the pointer (nullptr: none). Hides a shown hint
  // and plans the new one.
  void PointerMovedTo(const Control* control);
  // Hides everything and forgets the pointer (the window closed).
  void Reset();

  // nullptr when no hint is up.
  const Control* ShownFor() const { return shown_; }
  std::optional<std::uint64_t> NextDueMs() const;
  void RunDue(std::uint64_t nowMs);

 private:
  void Hide();

  Backend& backend_;
  const Clock& clock_;
  bool enabled_ = false;
  std::uint32_t pauseMs_ = 500;
  std::uint32_t hidePauseMs_ = 2500;
  const Control* pointed_ = nullptr;
  const Control* shown_ = nullptr;
  std::optional<std::uint64_t> showAt_;
  std::optional<std::uint64_t> hideAt_;
};

}  // namespace kelvo::toolkit
