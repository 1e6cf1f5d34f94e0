/*
 * Drives hints with two deadlines: PointerMovedTo plans a show time from the clock, and RunDue,
 * which the owner calls at or after NextDueMs, shows the pointed control's hint through the
 * backend and plans its hide. Hide and Reset clear the hide deadline and take down a shown hint.
 */
#include "toolkit/hint_engine.h"

#include "toolkit/control.h"
#include "toolkit/display_lines.h"

namespace kelvo::toolkit {

void HintEngine::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (!enabled_) {
    Hide();
    showAt_.reset();
  }
}

void HintEngine::PointerMovedTo(const Control* control) {
  if (control == pointed_) return;
  Hide();
  pointed_ = control;
  showAt_.reset();
  if (enabled_ && control != nullptr) showAt_ = clock_.NowMs() + pauseMs_;
}

void HintEngine::Reset() {
  Hide();
  pointed_ = nullptr;
  showAt_.reset();
}

std::optional<std::uint64_t> HintEngine::NextDueMs() const { return showAt_ ? showAt_ : hideAt_; }

void HintEngine::RunDue(std::uint64_t nowMs) {
  if (showAt_ && *showAt_ <= nowMs) {
    showAt_.reset();
    const std::u16string_view hint = pointed_->EffectiveHint();
    // An empty hint, or a control that no longer shows, ends the plan with nothing shown and no
    // hide time set.
    if (hint.empty() || !pointed_->Showing()) return;
    shown_ = pointed_;
    hideAt_ = nowMs + hidePauseMs_;
    backend_.ShowHint(*shown_, SplitDisplayLines(hint));
  } else if (hideAt_ && *hideAt_ <= nowMs) {
    Hide();
  }
}

void HintEngine::Hide() {
  hideAt_.reset();
  if (shown_ == nullptr) return;
  shown_ = nullptr;
  backend_.HideHint();
}

}  // namespace kelvo::toolkit
