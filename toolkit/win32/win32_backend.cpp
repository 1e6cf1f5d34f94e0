#include "toolkit/win32/win32_backend.h"

#include <algorithm>
#include <map>
#include <optional>

#include "toolkit/form.h"
#include "toolkit/menu_item.h"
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

int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi;
}

class NativeBackend final : public Backend, private ControlSite, private FormWindowEvents {
 public:
  explicit NativeBackend(const Clock& clock)
      : clock_(clock), scale_(ScreenDpi()), fonts_(scale_), hint_(fonts_.HintFont(), scale_) {
    comctl::Initialise();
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
  void ShowPendingChanges() override;

 private:
  // ---- ControlSite ----
  HWND ContainerOf(const Control& control) const override;
  const DpiScale& Scale() const override { return scale_; }
  HFONT FontFor(const Font& font) override { return fonts_.For(font); }
  void Deliver(const InputEvent& event) override;
  char16_t KeyPressInField(ComponentId field, char16_t character) override;
  void PointerMoved() override;
  LRESULT ForwardToForm(UINT message, WPARAM wParam, LPARAM lParam) override;

  // ---- FormWindowEvents ----
  void MenuCommand(UINT command) override;
  void ControlCommand(HWND control, WORD code) override;
  void ControlNotify(const NMHDR& header) override;
  void DeviceChange(std::uint32_t eventCode) override {
    Deliver(DeviceChangeInput{DeviceChangeKindOf(eventCode)});
  }
  void Resized(int width, int height) override;
  void CloseRequested() override { Deliver(CloseInput{}); }
  void TimerDue() override;
  void Activated() override { ApplyFocus(); }

  HWND FormHandle() const { return form_ ? form_->Window() : nullptr; }
  // What the model changed in bursts, into the native controls.
  void CatchUp();
  NativeControl* Native(ComponentId id) const;
  // Gives the system's focus to the control that has the model's.
  void ApplyFocus();
  // Sets the form's timer for the model's next due time.
  void ArmTimer();
  // Tab and Shift+Tab in the form go to the model, not to the control.
  bool HandledAsTab(const MSG& message);
  ComponentId ControlAtPointer() const;

  const Clock& clock_;
  DpiScale scale_;
  FontCache fonts_;
  EventLoopHost* host_ = nullptr;
  // Declared before the form window, so they outlive it: destroying it
  // destroys their windows, which they must still hear of.
  std::map<ComponentId, std::unique_ptr<NativeControl>> controls_;
  std::unique_ptr<MenuBar> menu_;
  std::unique_ptr<FormWindow> form_;
  const Form* model_ = nullptr;
  HintWindow hint_;
  ComponentId focused_ = kNoComponent;
  ComponentId pointed_ = kNoComponent;
  std::optional<std::uint64_t> armedDue_;
  int modalDepth_ = 0;
  bool running_ = false;
};

void NativeBackend::FormCreated(const Form& form) {
  if (form_) return;  // one window per backend
  model_ = &form;
  menu_ = std::make_unique<MenuBar>(form);
  FormWindowEvents& events = *this;
  form_ = std::make_unique<FormWindow>(form, scale_, menu_->Menu(), events);
}

void NativeBackend::ControlCreated(const Control& control) {
  ControlSite& site = *this;
  std::unique_ptr<NativeControl> native = MakeNativeControl(control, site);
  if (!native) return;
  NativeControl& created = *native;
  controls_[control.Id()] = std::move(native);
  created.Create();
}

void NativeBackend::ControlChanged(const Control& control, Aspect aspect) {
  if (NativeControl* native = Native(control.Id())) native->Apply(aspect);
}

void NativeBackend::MenuItemChanged(const MenuItem& item, Aspect aspect) {
  if (menu_) menu_->Apply(item, aspect, FormHandle());
}

void NativeBackend::FocusChanged(const Form&, const Control* focused) {
  focused_ = focused != nullptr ? focused->Id() : kNoComponent;
  if (modalDepth_ == 0) ApplyFocus();
}

void NativeBackend::ApplyFocus() {
  HWND form = FormHandle();
  if (form == nullptr || !IsWindowVisible(form) || !IsWindowEnabled(form)) return;
  NativeControl* native = Native(focused_);
  HWND target = native != nullptr && native->Window() != nullptr ? native->Window() : form;
  if (GetFocus() != target) SetFocus(target);
}

void NativeBackend::FormShown(const Form&) {
  if (!form_) return;
  CatchUp();
  form_->Show();
  ApplyFocus();
}

void NativeBackend::FormClosed(const Form&) {
  hint_.Hide();
  if (HWND form = FormHandle()) KillTimer(form, FormWindow::kTimerId);
  armedDue_.reset();
  pointed_ = kNoComponent;
  model_ = nullptr;
  if (form_) form_->Destroy();
}

void NativeBackend::ShowHint(const Control&, const std::vector<std::u16string>& lines) {
  POINT pointer{};
  GetCursorPos(&pointer);
  hint_.Show(FormHandle(), lines, pointer);
}

Size NativeBackend::MeasureText(const Font& font, std::u16string_view text) {
  return scale_.ToDesignCeil(fonts_.Measure(fonts_.For(font), text));
}

// The message form's loop dispatches the main window's timer and
// device-change messages too, and the model serves both while it waits.
ModalResult NativeBackend::ShowMessageForm(const MessageForm& form) {
  ++modalDepth_;
  hint_.Hide();
  ShowPendingChanges();
  ArmTimer();
  const ModalResult result = RunMessageForm(form, FormHandle(), fonts_.MessageFont());
  --modalDepth_;
  ApplyFocus();
  ArmTimer();
  return result;
}

void NativeBackend::RunEventLoop() {
  if (host_ == nullptr) return;
  running_ = true;
  CatchUp();
  if (HWND form = FormHandle()) {
    // The system may have given the window another size than asked for.
    RECT client{};
    GetClientRect(form, &client);
    Resized(client.right, client.bottom);
  }
  MSG message{};
  while (!host_->Finished()) {
    ArmTimer();
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got <= 0) {
      // Asked to quit from outside: closing by the frame is the one way out.
      if (!host_->Finished()) Deliver(CloseInput{});
      break;
    }
    if (HandledAsTab(message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  running_ = false;
}

bool NativeBackend::HandledAsTab(const MSG& message) {
  if (message.message != WM_KEYDOWN || message.wParam != VK_TAB) return false;
  HWND form = FormHandle();
  if (form == nullptr || (message.hwnd != form && !IsChild(form, message.hwnd))) return false;
  Deliver(TabInput{GetKeyState(VK_SHIFT) < 0});
  return true;
}

HWND NativeBackend::ContainerOf(const Control& control) const {
  if (control.Parent() != nullptr) {
    if (NativeControl* parent = Native(control.Parent()->Id())) return parent->Window();
  }
  return FormHandle();
}

void NativeBackend::Deliver(const InputEvent& event) {
  if (host_ == nullptr) return;
  host_->Deliver(event);
  CatchUp();
  ArmTimer();
}

char16_t NativeBackend::KeyPressInField(ComponentId field, char16_t character) {
  if (host_ == nullptr) return character;
  const char16_t taken = host_->KeyPressInField(field, character);
  CatchUp();
  ArmTimer();
  return taken;
}

void NativeBackend::CatchUp() {
  for (const auto& [id, native] : controls_) native->ShowPendingChanges();
}

void NativeBackend::ShowPendingChanges() {
  CatchUp();
  if (HWND form = FormHandle()) {
    RedrawWindow(form, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  }
}

void NativeBackend::PointerMoved() {
  const ComponentId now = ControlAtPointer();
  if (now == pointed_) return;
  pointed_ = now;
  Deliver(PointerInput{now});
}

// The model's hit test at the pointer, when the pointer is over the form's
// client area and no other window covers it there.
ComponentId NativeBackend::ControlAtPointer() const {
  HWND form = FormHandle();
  POINT pointer{};
  if (form == nullptr || !IsWindowVisible(form) || !GetCursorPos(&pointer)) return kNoComponent;
  HWND top = WindowFromPoint(pointer);
  if (top == nullptr || GetAncestor(top, GA_ROOT) != form) return kNoComponent;
  POINT inForm = pointer;
  ScreenToClient(form, &inForm);
  RECT client{};
  GetClientRect(form, &client);
  if (!PtInRect(&client, inForm) || model_ == nullptr) return kNoComponent;
  const Control* at = model_->ControlAt({scale_.ToDesign(inForm.x), scale_.ToDesign(inForm.y)});
  return at != nullptr ? at->Id() : kNoComponent;
}

LRESULT NativeBackend::ForwardToForm(UINT message, WPARAM wParam, LPARAM lParam) {
  return form_ ? form_->Handle(FormHandle(), message, wParam, lParam) : 0;
}

void NativeBackend::MenuCommand(UINT command) {
  if (!menu_) return;
  if (const ComponentId item = menu_->ItemFor(command); item != kNoComponent) {
    Deliver(MenuClickInput{item});
  }
}

void NativeBackend::ControlCommand(HWND control, WORD code) {
  if (NativeControl* native = NativeControl::FromWindow(control)) native->OnCommand(code);
}

void NativeBackend::ControlNotify(const NMHDR& header) {
  if (NativeControl* native = NativeControl::FromWindow(header.hwndFrom)) native->OnNotify(header);
}

void NativeBackend::Resized(int width, int height) {
  for (const auto& [id, native] : controls_) native->Dock();
  if (running_) Deliver(ResizeInput{scale_.ToDesign(width), scale_.ToDesign(height)});
}

void NativeBackend::TimerDue() {
  if (HWND form = FormHandle()) KillTimer(form, FormWindow::kTimerId);
  armedDue_.reset();
  if (host_ != nullptr) host_->RunDue();
  CatchUp();
  ArmTimer();
}

void NativeBackend::ArmTimer() {
  HWND form = FormHandle();
  if (host_ == nullptr || form == nullptr) return;
  const std::optional<std::uint64_t> due = host_->NextDueMs();
  if (due == armedDue_) return;
  armedDue_ = due;
  if (!due) {
    KillTimer(form, FormWindow::kTimerId);
    return;
  }
  const std::uint64_t now = clock_.NowMs();
  const std::uint64_t wait = *due > now ? *due - now : 0;
  const auto delay =
      static_cast<UINT>(std::clamp<std::uint64_t>(wait, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM));
  SetTimer(form, FormWindow::kTimerId, delay, nullptr);
}

NativeControl* NativeBackend::Native(ComponentId id) const {
  auto it = controls_.find(id);
  return it != controls_.end() ? it->second.get() : nullptr;
}

}  // namespace

std::unique_ptr<Backend> MakeWin32Backend(const Clock& clock) {
  return std::make_unique<NativeBackend>(clock);
}

}  // namespace kelvo::toolkit::win32
