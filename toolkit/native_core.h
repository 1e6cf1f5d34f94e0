#pragma once
// What every backend over native windows does alike, whatever its handle
// types: it holds the native counterpart of each control by id, keeps the
// system's focus on the model's focused control (never while a message form
// is open), tracks the control under the pointer by the model's own hit
// test, counts the open message forms, and after every delivery to the
// model brings the native controls up to date and re-arms the one timer for
// the model's next due time. A platform derives from NativeCore and
// supplies the hooks below: its windows, its focus call, where its pointer
// is, its timer, its modal loop and its event loop. The rest of Backend
// (menu items, hints, text metrics) is drawing and stays with the platform.
// No platform type shows here.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "base/clock.h"
#include "toolkit/backend.h"
#include "toolkit/geometry.h"

namespace kelvo::toolkit {

// The native counterpart of one model control.
class NativePeer {
 public:
  virtual ~NativePeer() = default;
  // Makes the native control in the model's present state; the peer is in
  // the core's map by then, so its children find it as their container.
  virtual void Create() = 0;
  // Brings the native control in line with the model's `aspect`, at once
  // or, for the aspects that come in bursts (rows, lines), at the next
  // ShowPendingChanges.
  virtual void Apply(Aspect aspect) = 0;
  // Shows what Apply put off.
  virtual void ShowPendingChanges() = 0;
  // The form's client area has a new size: a control the platform lays out
  // itself (docked to an edge) follows at once, even while a handler runs.
  virtual void FormResized() {}
};

class NativeCore : public Backend {
 public:
  // The longest timer the core arms; a tick due later is re-armed when
  // this one fires, since RunDue then finds nothing due.
  static constexpr std::uint64_t kLongestTimerMs = 24ULL * 3600 * 1000;

  // `clock` is the clock the application runs on; it must outlive the core.
  explicit NativeCore(const Clock& clock) : clock_(clock) {}

  // ---- Backend: the rules ----
  void Connect(EventLoopHost& host) override { host_ = &host; }
  void FormCreated(const Form& form) override;
  void ControlCreated(const Control& control) override;
  void ControlChanged(const Control& control, Aspect aspect) override;
  void FocusChanged(const Form& form, const Control* focused) override;
  void FormShown(const Form& form) override;
  void FormClosed(const Form& form) override;
  ModalResult ShowMessageForm(const MessageForm& form) override;
  void ShowPendingChanges() override;
  void RunEventLoop() override;

 protected:
  // ---- native input, as the platform reports it ----
  // Hands `event` to the model, then brings the controls up to date and
  // re-arms the timer.
  void Deliver(const InputEvent& event);
  // A character typed into an edit field or memo, before the field takes
  // it; returns what the field is to take (0: none).
  char16_t KeyPressInField(ComponentId field, char16_t character);
  // The pointer moved over, into or out of the form's windows: the model
  // hears of the control now under it when that changed.
  void PointerMoved();
  // The platform's timer fired.
  void TimerDue();
  // The turn that CatchUpAtNextTurn asked for has come.
  void CatchUpTurn();
  // The client area's new size, in pixels at 96 dpi.
  void FormResized(Size clientSize);
  // The form's window became the active one: the focus goes back where the
  // model has it, unless a message form is open.
  void FormActivated() { ApplyFocus(); }
  // True once the model's main window has closed (or there is no model).
  bool Finished() const { return host_ == nullptr || host_->Finished(); }

  // The peer of control `id`; nullptr for none. Every peer was made by the
  // platform's MakePeer.
  NativePeer* Peer(ComponentId id) const;
  // Forgets the model and its host, for a backend that goes while native
  // controls may still report input (the last enter and leave events as
  // they are destroyed): none of it reaches a model that may be gone.
  void ForgetModel() {
    host_ = nullptr;
    form_ = nullptr;
  }
  // Drops every peer, for a platform whose windows must go before them.
  void DropPeers() { peers_.clear(); }

 private:
  // ---- what the platform supplies ----
  // The form's window with its menu bar, not yet shown.
  virtual void MakeFormWindow(const Form& form) = 0;
  // The peer for `control`, not yet created; nullptr for a kind the
  // platform does not show.
  virtual std::unique_ptr<NativePeer> MakePeer(const Control& control) = 0;
  virtual void ShowFormWindow() = 0;
  // The window is closed for good; the model no longer names it.
  virtual void CloseFormWindow() = 0;
  // Gives the system's focus to `peer`'s native control, or to the form's
  // window for nullptr, where the window can take it now.
  virtual void GiveFocus(NativePeer* peer) = 0;
  // Where the pointer is in the form's client area, in pixels at 96 dpi;
  // nullopt when it is not over the client area or another window covers
  // the form there.
  virtual std::optional<Point> PointerInClient() const = 0;
  // The size the window system gave the client area; nullopt without one.
  virtual std::optional<Size> ClientSize() const = 0;
  // Fires TimerDue once, `delayMs` from now (at most kLongestTimerMs),
  // replacing any timer armed before.
  virtual void StartTimer(std::uint64_t delayMs) = 0;
  virtual void StopTimer() = 0;
  // Has CatchUpTurn called once the native loop is back from what it runs
  // now; returns false when it cannot (no window yet).
  virtual bool CatchUpAtNextTurn() = 0;
  // The platform's own modal loop for `form`, which keeps dispatching the
  // main window's timer and device-change notices; returns its answer.
  virtual ModalResult RunMessageForm(const MessageForm& form) = 0;
  // Paints the window now, after the controls have caught up.
  virtual void PaintNow() = 0;
  // Serves native input until Finished().
  virtual void ServeInput() = 0;

  // Every peer shows what was put off.
  void CatchUp();
  void ApplyFocus();
  // Arms the timer for the model's next due time, unless it is armed so.
  void ArmTimer();
  ComponentId ControlAtPointer() const;

  const Clock& clock_;
  EventLoopHost* host_ = nullptr;
  const Form* form_ = nullptr;
  bool formMade_ = false;
  std::map<ComponentId, std::unique_ptr<NativePeer>> peers_;
  ComponentId focused_ = kNoComponent;
  ComponentId pointed_ = kNoComponent;
  std::optional<std::uint64_t> armedDue_;
  bool catchUpAsked_ = false;
  int modalDepth_ = 0;
  bool running_ = false;
};

}  // namespace kelvo::toolkit
