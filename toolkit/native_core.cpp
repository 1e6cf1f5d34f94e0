#include "toolkit/native_core.h"

#include <algorithm>

#include "toolkit/control.h"
#include "toolkit/depth_scope.h"
#include "toolkit/form.h"

namespace kelvo::toolkit {
namespace {

// The aspects a peer may put off until ShowPendingChanges.
bool ComesInBursts(Aspect aspect) {
  return aspect == Aspect::kRows || aspect == Aspect::kCurrentRow ||
         aspect == Aspect::kSelection || aspect == Aspect::kLines;
}

}  // namespace

void NativeCore::FormCreated(const Form& form) {
  if (formMade_) return;  // one window per backend
  formMade_ = true;
  form_ = &form;
  MakeFormWindow(form);
}

void NativeCore::ControlCreated(const Control& control) {
  std::unique_ptr<NativePeer> peer = MakePeer(control);
  if (!peer) return;
  NativePeer& created = *peer;
  peers_[control.Id()] = std::move(peer);
  created.Create();
}

// Rows and lines come in bursts and are shown once the model is done with
// the event; a change made between events shows at the loop's next turn.
void NativeCore::ControlChanged(const Control& control, Aspect aspect) {
  NativePeer* peer = Peer(control.Id());
  if (peer == nullptr) return;
  peer->Apply(aspect);
  if (ComesInBursts(aspect) && !catchUpAsked_) catchUpAsked_ = CatchUpAtNextTurn();
}

void NativeCore::FocusChanged(const Form&, const Control* focused) {
  focused_ = focused != nullptr ? focused->Id() : kNoComponent;
  ApplyFocus();
}

void NativeCore::FormShown(const Form&) {
  if (form_ == nullptr) return;
  CatchUp();
  ShowFormWindow();
  ApplyFocus();
}

void NativeCore::FormClosed(const Form&) {
  HideHint();
  StopTimer();
  armedDue_.reset();
  pointed_ = kNoComponent;
  form_ = nullptr;
  CloseFormWindow();
}

// The platform's modal loop goes on dispatching the main window's timer and
// device-change notices, and the model serves both while it waits: the
// window shows the handler's work so far, and the timer is armed for it.
ModalResult NativeCore::ShowMessageForm(const MessageForm& form) {
  ModalResult result = form.closeResult;
  {
    DepthScope modal(modalDepth_);
    HideHint();
    ShowPendingChanges();
    ArmTimer();
    result = RunMessageForm(form);
  }
  ApplyFocus();
  ArmTimer();
  return result;
}

void NativeCore::ShowPendingChanges() {
  CatchUp();
  PaintNow();
}

void NativeCore::RunEventLoop() {
  if (host_ == nullptr) return;
  running_ = true;
  CatchUp();
  // The window system may have given the window another size than asked for.
  if (const std::optional<Size> size = ClientSize()) FormResized(*size);
  ArmTimer();
  ServeInput();
  running_ = false;
}

void NativeCore::Deliver(const InputEvent& event) {
  if (host_ == nullptr) return;
  host_->Deliver(event);
  CatchUp();
  ArmTimer();
}

char16_t NativeCore::KeyPressInField(ComponentId field, char16_t character) {
  if (host_ == nullptr) return character;
  const char16_t taken = host_->KeyPressInField(field, character);
  CatchUp();
  ArmTimer();
  return taken;
}

void NativeCore::PointerMoved() {
  const ComponentId now = ControlAtPointer();
  if (now == pointed_) return;
  pointed_ = now;
  Deliver(PointerInput{now});
}

void NativeCore::TimerDue() {
  StopTimer();
  armedDue_.reset();
  if (host_ != nullptr) host_->RunDue();
  CatchUp();
  ArmTimer();
}

void NativeCore::CatchUpTurn() {
  catchUpAsked_ = false;
  CatchUp();
}

void NativeCore::FormResized(Size clientSize) {
  for (const auto& [id, peer] : peers_) peer->FormResized();
  if (running_) Deliver(ResizeInput{clientSize.width, clientSize.height});
}

NativePeer* NativeCore::Peer(ComponentId id) const {
  auto it = peers_.find(id);
  return it != peers_.end() ? it->second.get() : nullptr;
}

void NativeCore::CatchUp() {
  for (const auto& [id, peer] : peers_) peer->ShowPendingChanges();
}

// No focus moves while a message form is open: the form has the focus, and
// the main window gets the model's once the last one is answered.
void NativeCore::ApplyFocus() {
  if (form_ != nullptr && modalDepth_ == 0) GiveFocus(Peer(focused_));
}

void NativeCore::ArmTimer() {
  if (host_ == nullptr || form_ == nullptr) return;
  const std::optional<std::uint64_t> due = host_->NextDueMs();
  if (due == armedDue_) return;
  armedDue_ = due;
  if (!due) {
    StopTimer();
    return;
  }
  const std::uint64_t now = clock_.NowMs();
  const std::uint64_t wait = *due > now ? *due - now : 0;
  StartTimer(std::min(wait, kLongestTimerMs));
}

// The model's own hit test, so that moving onto a child leaves its parent
// as the model expects, whatever the platform reports of enter and leave.
ComponentId NativeCore::ControlAtPointer() const {
  if (form_ == nullptr) return kNoComponent;
  const std::optional<Point> at = PointerInClient();
  if (!at) return kNoComponent;
  const Control* control = form_->ControlAt(*at);
  return control != nullptr ? control->Id() : kNoComponent;
}

}  // namespace kelvo::toolkit
