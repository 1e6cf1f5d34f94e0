#include "toolkit/qt/qt_backend.h"

#include <algorithm>
#include <map>

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QSocketNotifier>
#include <QTimer>

#include "toolkit/form.h"
#include "toolkit/menu_item.h"
#include "toolkit/qt/qt_control_factory.h"
#include "toolkit/qt/qt_fonts.h"
#include "toolkit/qt/qt_form_window.h"
#include "toolkit/qt/qt_hint_popup.h"
#include "toolkit/qt/qt_message_form.h"
#include "toolkit/qt/qt_site.h"
#include "toolkit/qt/qt_text.h"

namespace kelvo::toolkit::qt {

namespace {

class WidgetBackend final : public QtBackend, private QtSite {
 public:
  explicit WidgetBackend(const Clock& clock) : clock_(clock), hint_(fonts_.SystemFont()) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { TimerDue(); });
    catchUp_.setSingleShot(true);
    QObject::connect(&catchUp_, &QTimer::timeout, [this] { CatchUp(); });
  }
  ~WidgetBackend() override {
    // The model may be gone already (a form destroyed while shown); the
    // widgets' last enter and leave events, which Qt sends as they go, must
    // reach neither it nor its application.
    host_ = nullptr;
    form_ = nullptr;
    // Widgets go before the window that holds them.
    notifiers_.clear();
    controls_.clear();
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

  // ---- QtBackend ----
  void ShowPendingChanges() override;
  void WatchDeviceChanges(int descriptor,
                          std::function<std::optional<DeviceChangeKind>()> takeChange) override;

 private:
  // ---- QtSite ----
  QWidget* ContainerOf(const Control& control) const override;
  QFont FontFor(const Font& font) const override { return fonts_.For(font); }
  void Deliver(const InputEvent& event) override;
  void DeliverLater(const InputEvent& event) override;
  char16_t KeyPressInField(ComponentId field, char16_t character) override;
  void PointerMoved() override;

  void CatchUp();
  QtControl* Native(ComponentId id) const;
  void ApplyFocus();
  void ArmTimer();
  void TimerDue();
  void Resized(int width, int height);
  ComponentId ControlAtPointer() const;

  const Clock& clock_;
  FontChooser fonts_;
  EventLoopHost* host_ = nullptr;
  const Form* form_ = nullptr;
  std::unique_ptr<QtFormWindow> window_;
  std::map<ComponentId, std::unique_ptr<QtControl>> controls_;
  std::vector<std::unique_ptr<QSocketNotifier>> notifiers_;
  QtHintPopup hint_;
  QTimer timer_;
  QTimer catchUp_;
  ComponentId focused_ = kNoComponent;
  ComponentId pointed_ = kNoComponent;
  int modalDepth_ = 0;
  bool running_ = false;
};

void WidgetBackend::FormCreated(const Form& form) {
  if (window_) return;  // one window per backend
  form_ = &form;
  FormWindowEvents events;
  // A command may open a modal message form: it runs once the menu bar (or
  // the accessibility bus's action) that triggered it has returned.
  events.menuClicked = [this](ComponentId item) { DeliverLater(MenuClickInput{item}); };
  events.closeRequested = [this] { Deliver(CloseInput{}); };
  events.resized = [this](int width, int height) { Resized(width, height); };
  events.pointerMoved = [this] { PointerMoved(); };
  events.tabPressed = [this](bool backwards) { Deliver(TabInput{backwards}); };
  window_ = std::make_unique<QtFormWindow>(form, fonts_.For(form.FormFont()), std::move(events));
}

void WidgetBackend::ControlCreated(const Control& control) {
  std::unique_ptr<QtControl> native = MakeQtControl(control, *this);
  if (!native) return;
  QtControl& created = *native;
  controls_[control.Id()] = std::move(native);
  created.Create();
}

// Rows and lines come in bursts and are shown once the model is done with
// the event; a change made between events shows at the loop's next turn.
void WidgetBackend::ControlChanged(const Control& control, Aspect aspect) {
  QtControl* native = Native(control.Id());
  if (native == nullptr) return;
  native->Apply(aspect);
  if (aspect == Aspect::kRows || aspect == Aspect::kCurrentRow || aspect == Aspect::kSelection ||
      aspect == Aspect::kLines) {
    if (!catchUp_.isActive()) catchUp_.start(0);
  }
}

void WidgetBackend::MenuItemChanged(const MenuItem& item, Aspect aspect) {
  if (window_) window_->ApplyMenuItem(item, aspect);
}

void WidgetBackend::FocusChanged(const Form&, const Control* focused) {
  focused_ = focused != nullptr ? focused->Id() : kNoComponent;
  if (modalDepth_ == 0) ApplyFocus();
}

// A window that is not active yet gives the widget the focus once it is.
void WidgetBackend::ApplyFocus() {
  if (!window_) return;
  QtControl* native = Native(focused_);
  QWidget* target = native != nullptr && native->Widget() != nullptr ? native->Widget()
                                                                      : window_->Client();
  if (target->isVisible() || !window_->Window()->isVisible()) target->setFocus(Qt::OtherFocusReason);
}

void WidgetBackend::FormShown(const Form&) {
  if (!window_) return;
  CatchUp();
  window_->Show();
  ApplyFocus();
}

void WidgetBackend::FormClosed(const Form&) {
  hint_.Hide();
  timer_.stop();
  pointed_ = kNoComponent;
  // The widgets stay until the backend goes: the close may come from one of
  // their own event handlers.
  if (window_) window_->Hide();
}

void WidgetBackend::ShowHint(const Control&, const std::vector<std::u16string>& lines) {
  hint_.Show(lines, QCursor::pos());
}

Size WidgetBackend::MeasureText(const Font& font, std::u16string_view text) {
  const QFontMetrics metrics(fonts_.For(font));
  const QSize size = metrics.size(0, ToDisplayText(text));
  return {size.width(), size.height()};
}

// The message form's own loop goes on serving the model's timer and the
// device-change notices, as the model asks.
ModalResult WidgetBackend::ShowMessageForm(const MessageForm& form) {
  ++modalDepth_;
  hint_.Hide();
  ShowPendingChanges();
  ArmTimer();
  const ModalResult result =
      RunQtMessageForm(form, window_ ? window_->Window() : nullptr, fonts_.SystemFont());
  --modalDepth_;
  ApplyFocus();
  ArmTimer();
  return result;
}

void WidgetBackend::RunEventLoop() {
  if (host_ == nullptr) return;
  running_ = true;
  CatchUp();
  // The window system may have given the window another size than asked for.
  if (window_) Resized(window_->Client()->width(), window_->Client()->height());
  ArmTimer();
  while (!host_->Finished()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (QCoreApplication::closingDown()) break;
  }
  running_ = false;
}

void WidgetBackend::ShowPendingChanges() {
  CatchUp();
  if (window_ && window_->Window()->isVisible()) {
    window_->Window()->repaint();
    // Hands the painted window to the display server; input waits.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
}

void WidgetBackend::WatchDeviceChanges(int descriptor,
                                       std::function<std::optional<DeviceChangeKind>()> takeChange) {
  if (descriptor < 0 || !takeChange) return;
  auto notifier = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
  QObject::connect(notifier.get(), &QSocketNotifier::activated,
                   [this, take = std::move(takeChange)] {
                     if (const std::optional<DeviceChangeKind> change = take()) {
                       Deliver(DeviceChangeInput{*change});
                     }
                   });
  notifiers_.push_back(std::move(notifier));
}

QWidget* WidgetBackend::ContainerOf(const Control& control) const {
  if (control.Parent() != nullptr) {
    if (QtControl* parent = Native(control.Parent()->Id())) return parent->Widget();
  }
  return window_ ? window_->Client() : nullptr;
}

void WidgetBackend::Deliver(const InputEvent& event) {
  if (host_ == nullptr) return;
  host_->Deliver(event);
  CatchUp();
  ArmTimer();
}

char16_t WidgetBackend::KeyPressInField(ComponentId field, char16_t character) {
  if (host_ == nullptr) return character;
  const char16_t taken = host_->KeyPressInField(field, character);
  CatchUp();
  ArmTimer();
  return taken;
}

void WidgetBackend::DeliverLater(const InputEvent& event) {
  QTimer::singleShot(0, &timer_, [this, event] { Deliver(event); });
}

void WidgetBackend::CatchUp() {
  for (const auto& [id, native] : controls_) native->ShowPendingChanges();
}

void WidgetBackend::PointerMoved() {
  const ComponentId now = ControlAtPointer();
  if (now == pointed_) return;
  pointed_ = now;
  Deliver(PointerInput{now});
}

// The model's own hit test at the pointer, so that moving onto a child
// leaves its parent as the model expects (Qt sends the parent no leave).
ComponentId WidgetBackend::ControlAtPointer() const {
  if (!window_ || form_ == nullptr || !window_->Window()->isVisible()) return kNoComponent;
  const QPoint global = QCursor::pos();
  const QWidget* top = QApplication::widgetAt(global);
  if (top == nullptr || top->window() != window_->Window()) return kNoComponent;
  QWidget* client = window_->Client();
  const QPoint p = client->mapFromGlobal(global);
  if (!client->rect().contains(p)) return kNoComponent;
  const Control* control = form_->ControlAt({p.x(), p.y()});
  return control != nullptr ? control->Id() : kNoComponent;
}

void WidgetBackend::Resized(int width, int height) {
  if (running_) Deliver(ResizeInput{width, height});
}

void WidgetBackend::TimerDue() {
  if (host_ != nullptr) host_->RunDue();
  CatchUp();
  ArmTimer();
}

void WidgetBackend::ArmTimer() {
  if (host_ == nullptr) return;
  const std::optional<std::uint64_t> due = host_->NextDueMs();
  if (!due) {
    timer_.stop();
    return;
  }
  const std::uint64_t now = clock_.NowMs();
  const std::uint64_t wait = *due > now ? *due - now : 0;
  timer_.start(static_cast<int>(std::min<std::uint64_t>(wait, 24 * 3600 * 1000)));
}

QtControl* WidgetBackend::Native(ComponentId id) const {
  auto it = controls_.find(id);
  return it != controls_.end() ? it->second.get() : nullptr;
}

}  // namespace

std::unique_ptr<QtBackend> MakeQtBackend(const Clock& clock) {
  return std::make_unique<WidgetBackend>(clock);
}

}  // namespace kelvo::toolkit::qt
