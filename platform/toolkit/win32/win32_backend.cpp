/*
 * Adapts the toolkit's Backend interface to Win32. One Win32Backend owns the form window, its menu
 * bar, the native controls keyed by component id, a font cache and a hint window, all scaled by
 * the screen DPI read once at construction. Model notifications are mirrored onto native windows,
 * and window events come back through FormWindowEvents and ControlSite as input events delivered
 * to the EventLoopHost. RunEventLoop pumps messages until the host is finished, taking Tab keys
 * itself and re-arming a single form timer from the host's next due time. Message forms pause that
 * timer and focus syncing through modalDepth_.
 */
#include "platform/toolkit/win32/win32_backend.h"

#include <algorithm>
#include <map>
#include <optional>

#include "platform/toolkit/form.h"
#include "platform/toolkit/menu_item.h"
#include "platform/toolkit/win32/font_cache.h"
#include "platform/toolkit/win32/form_window.h"
#include "platform/toolkit/win32/hint_window.h"
#include "platform/toolkit/win32/menu_bar.h"
#include "platform/toolkit/win32/message_form_window.h"
#include "platform/toolkit/win32/native_control_factory.h"

namespace kelvo::toolkit::win32 {
namespace {

// Reads the screen's vertical pixels per logical inch, releasing the device context before
// returning so none is held.
int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi;
}

void InitialiseCommonControls() {
  INITCOMMONCONTROLSEX classes{};
  classes.dwSize = sizeof classes;
  // Registers the bar and standard control classes once per backend, in the constructor, before
  // any native control is made.
  classes.dwICC = ICC_BAR_CLASSES | ICC_STANDARD_CLASSES;
  InitCommonControlsEx(&classes);
}

class Win32Backend final : public Backend, private ControlSite, private FormWindowEvents {
 public:
  explicit Win32Backend(const Clock& clock)
      : clock_(clock), scale_(ScreenDpi()), fonts_(scale_), hint_(fonts_.HintFont(), scale_) {
    InitialiseCommonControls();
  }

  // ---- Backend ----
  void Connect(EventLoopHost& host) override { host_ = &host; }
  void FormCreated(const Form& form) override;
  void ControlCreated(const Control& control) override;
  void ControlChanged(const Control& control, Aspect aspect) override;
  void MenuItemChanged(const MenuItem& item, Aspect aspect) override;
  void FocusChanged(const Form& form, const Control* focused) override;
  void FormShown(const Form& form) override;
  void FormClosed(const Form& form) override;
  void ShowHint(const Control& control, const std::vector<std::u16string>& lines) override;
  void HideHint() override { hint_.Hide(); }
  Size MeasureText(const Font& font, std::u16string_view text) override;
  ModalResult ShowMessageForm(const MessageForm& form) override;
  void RunEventLoop() override;

 private:
  // ---- ControlSite ----
  HWND ContainerOf(const Control& control) const override;
  const DpiScale& Scale() const override { return scale_; }
  HFONT FontFor(const Font& font) override { return fonts_.For(font); }
  void Deliver(const InputEvent& event) override;
  void PointerMoved() override;
  LRESULT ForwardToForm(UINT message, WPARAM wParam, LPARAM lParam) override;

  // ---- FormWindowEvents ----
  void MenuCommand(UINT command) override;
  void ControlCommand(HWND control, WORD code) override;
  void ControlNotify(const NMHDR& header) override;
  void DeviceChange(std::uint32_t eventCode) override { Deliver(DeviceChangeInput{eventCode}); }
  void Resized(int width, int height) override;
  void CloseRequested() override { Deliver(CloseInput{}); }
  void TimerDue() override;
  void Activated() override { ApplyFocus(); }

  HWND FormHandle() const { return form_ ? form_->Window() : nullptr; }
  NativeControl* Native(ComponentId id) const;
  // Gives the system's focus to the control that has the model's.
  void ApplyFocus();
  // Sets the form's timer for the model's next due time.
  void ArmTimer();
  // Tab and Shift+Tab in the form go to the model, not to the control.
  bool HandledAsTab(const MSG& message);
  ComponentId ControlAtPointer() const;

  // Held by reference, so the clock must outlive the backend; it is used only to turn due times
  // into timer delays.
  const Clock& clock_;
  DpiScale scale_;
  FontCache fonts_;
  EventLoopHost* host_ = nullptr;
  // Declared before the form window, so they outlive it: destroying it
  // destroys their windows, which they must still hear of.
  std::map<ComponentId, std::unique_ptr<NativeControl>> controls_;
  std::unique_ptr<MenuBar> menu_;
  std::unique_ptr<FormWindow> form_;
  HintWindow hint_;
  ComponentId focused_ = kNoComponent;
  ComponentId pointed_ = kNoComponent;
  // The due time the form timer is set for, or nullopt when none is set; ArmTimer compares against
  // it to skip redundant SetTimer calls.
  std::optional<std::uint64_t> armedDue_;
  // Count of nested message forms; while above zero, ArmTimer does nothing and focus changes are
  // recorded but not applied.
  int modalDepth_ = 0;
  // True only inside RunEventLoop; Resized delivers ResizeInput to the host only then.
  bool running_ = false;
};

void Win32Backend::FormCreated(const Form& form) {
  // A second form is ignored, and the first keeps the window.
  if (form_) return;  // one window per backend
  // The menu bar is made first because its menu handle is passed to the window's constructor.
  menu_ = std::make_unique<MenuBar>(form);
  FormWindowEvents& events = *this;
  form_ = std::make_unique<FormWindow>(form, scale_, menu_->Menu(), events);
}

void Win32Backend::ControlCreated(const Control& control) {
  ControlSite& site = *this;
  std::unique_ptr<NativeControl> native = MakeNativeControl(control, site);
  if (!native) return;
  // The reference is taken before the move, and the entry is stored before Create runs, so
  // Native(id) already finds the control during creation. An existing entry with the same id is
  // replaced and destroyed.
  NativeControl& created = *native;
  controls_[control.Id()] = std::move(native);
  created.Create();
}

void Win32Backend::ControlChanged(const Control& control, Aspect aspect) {
  if (NativeControl* native = Native(control.Id())) native->Apply(aspect);
}

void Win32Backend::MenuItemChanged(const MenuItem& item, Aspect aspect) {
  if (menu_) menu_->Apply(item, aspect, FormHandle());
}

void Win32Backend::FocusChanged(const Form&, const Control* focused) {
  focused_ = focused != nullptr ? focused->Id() : kNoComponent;
  // During a message form the focus is only recorded; ShowMessageForm applies it once the form
  // returns.
  if (modalDepth_ == 0) ApplyFocus();
}

void Win32Backend::ApplyFocus() {
  HWND form = FormHandle();
  if (form == nullptr || !IsWindowVisible(form) || !IsWindowEnabled(form)) return;
  NativeControl* native = Native(focused_);
  // Falls back to the form window when no native control with a window is stored for focused_.
  HWND target = native != nullptr && native->Window() != nullptr ? native->Window() : form;
  // Skipped when the target already has focus, so repeated calls send no focus messages.
  if (GetFocus() != target) SetFocus(target);
}

void Win32Backend::FormShown(const Form&) {
  if (!form_) return;
  form_->Show();
  ApplyFocus();
}

void Win32Backend::FormClosed(const Form&) {
  hint_.Hide();
  // The timer is killed and armedDue_ cleared together, so ArmTimer's comparison keeps matching
  // the window's real timer state.
  if (HWND form = FormHandle()) KillTimer(form, FormWindow::kTimerId);
  armedDue_.reset();
  pointed_ = kNoComponent;
  if (form_) form_->Destroy();
}

void Win32Backend::ShowHint(const Control&, const std::vector<std::u16string>& lines) {
  POINT pointer{};
  GetCursorPos(&pointer);
  // The hint appears at the current cursor position; the control argument is not used for
  // placement.
  hint_.Show(FormHandle(), lines, pointer);
}

Size Win32Backend::MeasureText(const Font& font, std::u16string_view text) {
  return scale_.ToDesignCeil(fonts_.Measure(fonts_.For(font), text));
}

ModalResult Win32Backend::ShowMessageForm(const MessageForm& form) {
  // The model fires no tick while a handler waits for an answer, so the
  // timer rests meanwhile instead of waking the loop for nothing.
  ++modalDepth_;
  // Killing the timer and clearing armedDue_ together means ArmTimer afterwards sets a fresh timer
  // for whatever is due.
  if (HWND window = FormHandle()) KillTimer(window, FormWindow::kTimerId);
  armedDue_.reset();
  hint_.Hide();
  const ModalResult result = RunMessageForm(form, FormHandle(), fonts_.MessageFont());
  --modalDepth_;
  // Applies any focus recorded while the message form was up, then re-arms from the host's current
  // due time.
  ApplyFocus();
  ArmTimer();
  return result;
}

void Win32Backend::RunEventLoop() {
  // Without Connect there is nothing to deliver to, so the loop does not run.
  if (host_ == nullptr) return;
  running_ = true;
  if (HWND form = FormHandle()) {
    // The system may have given the window another size than asked for.
    RECT client{};
    GetClientRect(form, &client);
    // A client rect's left and top are 0, so right and bottom are its width and height. running_
    // is already true, so the host hears this size.
    Resized(client.right, client.bottom);
  }
  MSG message{};
  while (!host_->Finished()) {
    // Re-armed before every wait because dispatched handlers may have changed the next due time;
    // an unchanged due time costs no system call.
    ArmTimer();
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    // GetMessageW returns 0 for WM_QUIT and -1 on error; both end the loop.
    if (got <= 0) {
      // Asked to quit from outside: closing by the frame is the one way out.
      if (!host_->Finished()) Deliver(CloseInput{});
      // The loop ends here even when the host has not finished after the close.
      break;
    }
    // Tab is consumed before TranslateMessage, so the control neither sees it nor gets a WM_CHAR
    // for it.
    if (HandledAsTab(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  running_ = false;
}

bool Win32Backend::HandledAsTab(const MSG& message) {
  if (message.message != WM_KEYDOWN || message.wParam != VK_TAB) return false;
  HWND form = FormHandle();
  // Only Tab in the form or its descendants is taken; Tab in any other window is dispatched as
  // usual.
  if (form == nullptr || (message.hwnd != form && !IsChild(form, message.hwnd))) return false;
  // A negative GetKeyState means the high bit is set, that is, Shift was down when this message
  // was queued.
  Deliver(TabInput{GetKeyState(VK_SHIFT) < 0});
  return true;
}

HWND Win32Backend::ContainerOf(const Control& control) const {
  if (control.Parent() != nullptr) {
    // A control goes inside its parent's native window when the parent has one, otherwise into the
    // form's client area.
    if (NativeControl* parent = Native(control.Parent()->Id())) return parent->Window();
  }
  return FormHandle();
}

void Win32Backend::Deliver(const InputEvent& event) {
  if (host_ == nullptr) return;
  host_->Deliver(event);
  // Every delivery re-arms, since the host may schedule work in response to the event.
  ArmTimer();
}

void Win32Backend::PointerMoved() {
  const ComponentId now = ControlAtPointer();
  // Only a change of control under the pointer is delivered; moves within one control produce no
  // event.
  if (now == pointed_) return;
  pointed_ = now;
  Deliver(PointerInput{now});
}

// The innermost of the form's visible windows under the pointer, found by
// the windows' places rather than by the system's hit test, which would
// look through group boxes and labels.
ComponentId Win32Backend::ControlAtPointer() const {
  HWND form = FormHandle();
  POINT pointer{};
  if (form == nullptr || !IsWindowVisible(form) || !GetCursorPos(&pointer)) return kNoComponent;
  HWND top = WindowFromPoint(pointer);
  // The pointer over any other top-level window, including one covering the form, counts as over
  // no control.
  if (top == nullptr || GetAncestor(top, GA_ROOT) != form) return kNoComponent;
  POINT inForm = pointer;
  ScreenToClient(form, &inForm);
  RECT client{};
  GetClientRect(form, &client);
  // Excludes the form's frame and menu area.
  if (!PtInRect(&client, inForm)) return kNoComponent;
  HWND at = form;
  for (;;) {
    POINT local = pointer;
    ScreenToClient(at, &local);
    HWND child = ChildWindowFromPointEx(at, local, CWP_SKIPINVISIBLE);
    // ChildWindowFromPointEx returns the window itself when no visible child holds the point, and
    // null when the point is outside; either ends the descent.
    if (child == nullptr || child == at) break;
    at = child;
  }
  const NativeControl* native = NativeControl::FromWindow(at);
  // A window that no NativeControl made, such as the form itself, gives kNoComponent.
  return native != nullptr ? native->Id() : kNoComponent;
}

LRESULT Win32Backend::ForwardToForm(UINT message, WPARAM wParam, LPARAM lParam) {
  // Answers 0 when there is no form window.
  return form_ ? form_->Handle(FormHandle(), message, wParam, lParam) : 0;
}

void Win32Backend::MenuCommand(UINT command) {
  if (!menu_) return;
  // Command ids that map to no menu item are ignored.
  if (const ComponentId item = menu_->ItemFor(command); item != kNoComponent) {
    Deliver(MenuClickInput{item});
  }
}

void Win32Backend::ControlCommand(HWND control, WORD code) {
  if (NativeControl* native = NativeControl::FromWindow(control)) native->OnCommand(code);
}

void Win32Backend::ControlNotify(const NMHDR& header) {
  if (NativeControl* native = NativeControl::FromWindow(header.hwndFrom)) native->OnNotify(header);
}

void Win32Backend::Resized(int width, int height) {
  // Every control re-docks to the new client size before the host hears of it.
  for (const auto& [id, native] : controls_) native->Dock();
  // The host receives the size in design units, converted by scale_.
  if (running_) Deliver(ResizeInput{scale_.ToDesign(width), scale_.ToDesign(height)});
}

void Win32Backend::TimerDue() {
  // The timer is treated as one-shot: killed, the due work run, then re-armed for the next due
  // time.
  if (HWND form = FormHandle()) KillTimer(form, FormWindow::kTimerId);
  armedDue_.reset();
  if (host_ != nullptr) host_->RunDue();
  ArmTimer();
}

void Win32Backend::ArmTimer() {
  HWND form = FormHandle();
  // Nothing is armed before Connect, without a window, or while a message form is up.
  if (host_ == nullptr || form == nullptr || modalDepth_ > 0) return;
  const std::optional<std::uint64_t> due = host_->NextDueMs();
  // An equal due time means the timer is already set for it.
  if (due == armedDue_) return;
  armedDue_ = due;
  if (!due) {
    KillTimer(form, FormWindow::kTimerId);
    return;
  }
  const std::uint64_t now = clock_.NowMs();
  // An overdue time waits 0, which the clamp raises to USER_TIMER_MINIMUM. For example, due 5000
  // and now 1200 gives 3800 ms. The clamp also keeps the 64-bit wait within UINT before the cast.
  const std::uint64_t wait = *due > now ? *due - now : 0;
  const auto delay = static_cast<UINT>(std::clamp<std::uint64_t>(
      wait, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM));
  // SetTimer with the same id replaces the form's earlier timer.
  SetTimer(form, FormWindow::kTimerId, delay, nullptr);
}

NativeControl* Win32Backend::Native(ComponentId id) const {
  auto it = controls_.find(id);
  return it != controls_.end() ? it->second.get() : nullptr;
}

}  // namespace

std::unique_ptr<Backend> MakeWin32Backend(const Clock& clock) {
  return std::make_unique<Win32Backend>(clock);
}

}  // namespace kelvo::toolkit::win32
