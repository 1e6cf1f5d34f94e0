/*
 * Connects itself to the Backend and passes input events to the first registered Form, one at a
 * time, and only while no handler runs (busy_). The main form's timers and the hints fire from
 * RunDue in order of due time. MessageDlg raises modalDepth_ while a dialog is shown; a handler
 * waiting in such a dialog still sees timers and device-change input at once, while all other
 * input waits until it returns.
 */
#include "toolkit/application.h"

#include <algorithm>
#include <variant>

#include "toolkit/depth_scope.h"
#include "toolkit/form.h"

namespace kelvo::toolkit {
namespace {

// Marks the application busy for one handler run, also when it throws; a
// run nested in a modal loop leaves it busy for the handler around it.
class BusyScope {
 public:
  // The previous value is saved, so a nested scope leaves busy_ set for the handler around it.
  explicit BusyScope(bool& busy) : busy_(busy), before_(busy) { busy_ = true; }
  ~BusyScope() { busy_ = before_; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  bool& busy_;
  bool before_;
};

}  // namespace

Application::Application(Backend& backend, Clock& clock)
    : backend_(backend), clock_(clock, backend), hints_(backend, clock_) {
  backend_.Connect(*this);
}

Application::~Application() = default;

ModalResult Application::MessageDlg(std::u16string text, DialogType type, DialogButtons buttons) {
  const MessageForm form = BuildMessageForm(std::move(text), type, buttons);
  DepthScope modal(modalDepth_);
  return backend_.ShowMessageForm(form);
}

void Application::Run() {
  if (mainForm_ == nullptr) return;
  mainForm_->Show();
  backend_.RunEventLoop();
}

void Application::Deliver(const InputEvent& event) {
  // A device change arriving while a handler waits in a modal dialog is handled at once instead of
  // waiting for that handler to return.
  if (busy_ && modalDepth_ > 0 && std::holds_alternative<DeviceChangeInput>(event)) {
    HandleNow(event);
    return;
  }
  pending_.push_back(event);
  if (!busy_) DrainPending();
}

char16_t Application::KeyPressInField(ComponentId field, char16_t character) {
  // While a handler runs, or with no main form, the character passes on unchanged without reaching
  // the form.
  if (busy_ || mainForm_ == nullptr) return character;
  char16_t passedOn = character;
  {
    BusyScope scope(busy_);
    passedOn = mainForm_->KeyPressInField(field, character);
  }
  // Events queued while the form handled the key run now.
  DrainPending();
  return passedOn;
}

std::optional<std::uint64_t> Application::NextDueMs() const {
  std::optional<std::uint64_t> next = hints_.NextDueMs();
  if (mainForm_ == nullptr) return next;
  for (const auto& timer : mainForm_->Timers()) {
    const auto due = timer->DueMs();
    // Keeps the earliest due time of the hints and the timers; nullopt when nothing is due.
    if (due && (!next || *due < *next)) next = due;
  }
  return next;
}

void Application::RunDue() {
  // A handler is running outside any modal dialog: timers wait until it returns.
  if (busy_ && modalDepth_ == 0) return;
  const bool nested = busy_;
  {
    BusyScope scope(busy_);
    const std::uint64_t now = clock_.NowMs();
    FireDueTimers(now);
    hints_.RunDue(now);
  }
  // Events that wait for the handler around a modal loop keep waiting.
  if (!nested) DrainPending();
}

bool Application::Finished() const { return mainForm_ == nullptr || mainForm_->Closed(); }

void Application::Register(Form& form) {
  // Only the first registered form becomes the main form; later ones are not tracked.
  if (mainForm_ == nullptr) mainForm_ = &form;
}

void Application::Unregister(Form& form) {
  if (mainForm_ == &form) mainForm_ = nullptr;
}

void Application::HandleNow(const InputEvent& event) {
  BusyScope scope(busy_);
  if (mainForm_ != nullptr) mainForm_->Handle(event);
}

void Application::DrainPending() {
  BusyScope scope(busy_);
  while (!pending_.empty()) {
    // The event is copied before it is popped; events that the handler queues are taken by the
    // same loop.
    const InputEvent event = pending_.front();
    pending_.pop_front();
    if (mainForm_ != nullptr) mainForm_->Handle(event);
  }
}

void Application::FireDueTimers(std::uint64_t nowMs) {
  if (mainForm_ == nullptr) return;
  std::vector<Timer*> due;
  for (const auto& timer : mainForm_->Timers()) {
    if (timer->DueMs() && *timer->DueMs() <= nowMs) due.push_back(timer.get());
  }
  // stable_sort keeps the timers' collection order for equal due times.
  std::stable_sort(due.begin(), due.end(),
                   [](const Timer* a, const Timer* b) { return *a->DueMs() < *b->DueMs(); });
  for (Timer* timer : due) {
    // Once a timer closes the form, the remaining due timers do not fire.
    if (!mainForm_->Closed()) timer->FireIfDue(nowMs);
  }
}

}  // namespace kelvo::toolkit
