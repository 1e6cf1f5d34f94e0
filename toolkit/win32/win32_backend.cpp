/*
 * Implements the toolkit backend on Win32. NativeBackend serves three roles: it holds the native
 * core's hooks, acts as the site controls use for their container, scale, fonts and input, and
 * receives the form window's events. Model requests such as making the form and peers, timers,
 * focus and hints become window calls, and window messages become input events delivered to the
 * core. Points and sizes cross between design units and device pixels through a single DpiScale
 * taken from the screen at start-up. ServeInput pumps messages until the core is finished, taking
 * Tab away from the controls first.
 */
#include "toolkit/win32/win32_backend.h"

#include "toolkit/form.h"
#include "toolkit/menu_item.h"
#include "toolkit/native_core.h"
#include "toolkit/win32/common_controls.h"
#include "toolkit/win32/device_change_kind.h"
#include "toolkit/win32/font_cache.h"
#include "toolkit/win32/form_window.h"
#include "toolkit/win32/hint_window.h"
#include "toolkit/win32/menu_bar.h"
#include "toolkit/win32/message_form_window.h"
#include "toolkit/win32/native_control_factory.h"

namespace kelvo::toolkit::win32 {
namespace {

// The screen's vertical dpi, read once when the backend is made.
int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi;
}

// The native core's hooks in Win32 windows, and the messages that are input.
class NativeBackend final : public NativeCore, private ControlSite, private FormWindowEvents {
 public:
  // The initialisers follow declaration order: fonts_ is built from scale_, and hint_ from fonts_.
  explicit NativeBackend(const Clock& clock)
      : NativeCore(clock), scale_(ScreenDpi()), fonts_(scale_), hint_(fonts_.HintFont(), scale_) {
    // Runs before any form window or control window is made.
    comctl::Initialise();
  }
  // The form window goes before the peers, which must hear of their
  // windows' end; nothing it reports meanwhile reaches the model, which may
  // be gone.
  ~NativeBackend() override { ForgetModel(); }

  // ---- Backend: drawing ----
  void MenuItemChanged(const MenuItem& item, Aspect aspect) override {
    // Menu changes before the form window exists are dropped, since menu_ is made together with
    // the form window.
    if (menu_) menu_->Apply(item, aspect, FormHandle());
  }
  void ShowHint(const Control& control, const std::vector<std::u16string>& lines) override;
  void HideHint() override { hint_.Hide(); }
  Size MeasureText(const Font& font, std::u16string_view text) override {
    // The text is measured in device pixels, then rounded up to design units.
    return scale_.ToDesignCeil(fonts_.Measure(fonts_.For(font), text));
  }

 private:
  // ---- NativeCore ----
  void MakeFormWindow(const Form& form) override;
  std::unique_ptr<NativePeer> MakePeer(const Control& control) override {
    return MakeNativeControl(control, *this);
  }
  void ShowFormWindow() override { form_->Show(); }
  void CloseFormWindow() override { form_->Destroy(); }
  void GiveFocus(NativePeer* peer) override;
  std::optional<Point> PointerInClient() const override;
  std::optional<Size> ClientSize() const override;
  // A single timer id on the form window, so setting it again replaces the running timer.
  void StartTimer(std::uint64_t delayMs) override {
    // The system raises a shorter delay to its minimum.
    SetTimer(FormHandle(), FormWindow::kTimerId, static_cast<UINT>(delayMs), nullptr);
  }
  void StopTimer() override {
    if (HWND form = FormHandle()) KillTimer(form, FormWindow::kTimerId);
  }
  // False when there is no form window or the post fails, meaning no catch-up turn was scheduled.
  bool CatchUpAtNextTurn() override { return form_ && form_->PostCatchUp(); }
  ModalResult RunMessageForm(const MessageForm& form) override {
    return win32::RunMessageForm(form, FormHandle(), fonts_.MessageFont());
  }
  void PaintNow() override {
    if (HWND form = FormHandle()) {
      // Paints the pending updates of the form and all its children now, instead of waiting for
      // WM_PAINT in the loop.
      RedrawWindow(form, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
  }
  void ServeInput() override;

  // ---- ControlSite ----
  HWND ContainerOf(const Control& control) const override;
  const DpiScale& Scale() const override { return scale_; }
  HFONT FontFor(const Font& font) override { return fonts_.For(font); }
  void Deliver(const InputEvent& event) override { NativeCore::Deliver(event); }
  char16_t KeyPressInField(ComponentId field, char16_t character) override {
    return NativeCore::KeyPressInField(field, character);
  }
  void PointerMoved() override { NativeCore::PointerMoved(); }
  LRESULT ForwardToForm(UINT message, WPARAM wParam, LPARAM lParam) override {
    // Without a form window, forwarded messages get 0.
    return form_ ? form_->Handle(FormHandle(), message, wParam, lParam) : 0;
  }

  // ---- FormWindowEvents ----
  void MenuCommand(UINT command) override;
  void ControlCommand(HWND control, WORD code) override {
    // Messages from windows that are not native controls are ignored.
    if (NativeControl* native = NativeControl::FromWindow(control)) native->OnCommand(code);
  }
  void ControlNotify(const NMHDR& header) override {
    if (NativeControl* native = NativeControl::FromWindow(header.hwndFrom)) {
      native->OnNotify(header);
    }
  }
  void DeviceChange(std::uint32_t eventCode) override {
    Deliver(DeviceChangeInput{DeviceChangeKindOf(eventCode)});
  }
  void Resized(int width, int height) override {
    // The client size in pixels reaches the core in design units.
    FormResized({scale_.ToDesign(width), scale_.ToDesign(height)});
  }
  void CloseRequested() override { Deliver(CloseInput{}); }
  void TimerDue() override { NativeCore::TimerDue(); }
  void Activated() override { FormActivated(); }
  void CatchUpTurn() override { NativeCore::CatchUpTurn(); }

  HWND FormHandle() const { return form_ ? form_->Window() : nullptr; }
  // The static_cast holds because every peer here comes from MakeNativeControl, which makes only
  // NativeControl objects.
  NativeControl* Native(ComponentId id) const { return static_cast<NativeControl*>(Peer(id)); }
  // Tab and Shift+Tab in the form go to the model, not to the control.
  bool HandledAsTab(const MSG& message);

  DpiScale scale_;
  FontCache fonts_;
  std::unique_ptr<MenuBar> menu_;
  // The core's peers outlive the form window: destroying it destroys their
  // windows, which they must still hear of.
  std::unique_ptr<FormWindow> form_;
  HintWindow hint_;
};

void NativeBackend::MakeFormWindow(const Form& form) {
  menu_ = std::make_unique<MenuBar>(form);
  FormWindowEvents& events = *this;
  // The menu bar comes first because the form window is made with its menu handle.
  form_ = std::make_unique<FormWindow>(form, scale_, menu_->Menu(), events);
}

void NativeBackend::GiveFocus(NativePeer* peer) {
  HWND form = FormHandle();
  // Focus moves only within a visible, enabled form; otherwise the request is dropped.
  if (form == nullptr || !IsWindowVisible(form) || !IsWindowEnabled(form)) return;
  auto* native = static_cast<NativeControl*>(peer);
  // With no peer, or a peer without a window, focus goes to the form itself.
  HWND target = native != nullptr && native->Window() != nullptr ? native->Window() : form;
  if (GetFocus() != target) SetFocus(target);
}

void NativeBackend::ShowHint(const Control&, const std::vector<std::u16string>& lines) {
  POINT pointer{};
  GetCursorPos(&pointer);
  // The hint appears at the pointer's screen position, whichever control asked for it.
  hint_.Show(FormHandle(), lines, pointer);
}

void NativeBackend::ServeInput() {
  MSG message{};
  while (!Finished()) {
    // GetMessageW returns 0 for WM_QUIT and -1 on error, and both end the loop.
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got <= 0) {
      // Asked to quit from outside: closing by the frame is the one way out.
      if (!Finished()) Deliver(CloseInput{});
      break;
    }
    // Tab is taken before TranslateMessage, so the focused control gets no WM_CHAR for it.
    if (HandledAsTab(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

bool NativeBackend::HandledAsTab(const MSG& message) {
  if (message.message != WM_KEYDOWN || message.wParam != VK_TAB) return false;
  HWND form = FormHandle();
  // Tab in windows outside the form goes through the normal dispatch.
  if (form == nullptr || (message.hwnd != form && !IsChild(form, message.hwnd))) return false;
  // The Shift state is the one recorded for this message.
  Deliver(TabInput{GetKeyState(VK_SHIFT) < 0});
  return true;
}

HWND NativeBackend::ContainerOf(const Control& control) const {
  if (control.Parent() != nullptr) {
    // A child of a container control is placed in that control's window. A parent without a peer
    // falls back to the form.
    if (NativeControl* parent = Native(control.Parent()->Id())) return parent->Window();
  }
  return FormHandle();
}

// The pointer over the form's client area, when no other window covers it
// there.
std::optional<Point> NativeBackend::PointerInClient() const {
  HWND form = FormHandle();
  POINT pointer{};
  if (form == nullptr || !IsWindowVisible(form) || !GetCursorPos(&pointer)) return std::nullopt;
  HWND top = WindowFromPoint(pointer);
  // A top-level window covering the form at the pointer means the pointer is not over the form.
  if (top == nullptr || GetAncestor(top, GA_ROOT) != form) return std::nullopt;
  POINT inForm = pointer;
  ScreenToClient(form, &inForm);
  RECT client{};
  GetClientRect(form, &client);
  // A pointer over the frame, the title or the menu counts as outside the client area.
  if (!PtInRect(&client, inForm)) return std::nullopt;
  return Point{scale_.ToDesign(inForm.x), scale_.ToDesign(inForm.y)};
}

std::optional<Size> NativeBackend::ClientSize() const {
  HWND form = FormHandle();
  if (form == nullptr) return std::nullopt;
  RECT client{};
  GetClientRect(form, &client);
  // The client rectangle starts at 0,0, so right and bottom are its width and height.
  return Size{scale_.ToDesign(client.right), scale_.ToDesign(client.bottom)};
}

void NativeBackend::MenuCommand(UINT command) {
  if (!menu_) return;
  // Command ids that belong to no menu item are ignored.
  if (const ComponentId item = menu_->ItemFor(command); item != kNoComponent) {
    Deliver(MenuClickInput{item});
  }
}

}  // namespace

std::unique_ptr<Backend> MakeWin32Backend(const Clock& clock) {
  return std::make_unique<NativeBackend>(clock);
}

}  // namespace kelvo::toolkit::win32
