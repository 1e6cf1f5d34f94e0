#include "toolkit/qt/qt_backend.h"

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

// The native core's hooks in Qt widgets, and the widgets' events as input.
class WidgetBackend final : public QtBackend, private QtSite {
 public:
  explicit WidgetBackend(const Clock& clock) : QtBackend(clock), hint_(fonts_.SystemFont()) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { TimerDue(); });
    catchUp_.setSingleShot(true);
    QObject::connect(&catchUp_, &QTimer::timeout, [this] { CatchUpTurn(); });
  }
  ~WidgetBackend() override {
    // The model may be gone already (a form destroyed while shown); the
    // widgets' last enter and leave events, which Qt sends as they go, must
    // reach neither it nor its application.
    ForgetModel();
    // Widgets go before the window that holds them.
    notifiers_.clear();
    DropPeers();
  }

  // ---- Backend: drawing ----
  void MenuItemChanged(const MenuItem& item, Aspect aspect) override {
    if (window_) window_->ApplyMenuItem(item, aspect);
  }
  void ShowHint(const Control&, const std::vector<std::u16string>& lines) override {
    hint_.Show(lines, QCursor::pos());
  }
  void HideHint() override { hint_.Hide(); }
  Size MeasureText(const Font& font, std::u16string_view text) override;

  // ---- QtBackend ----
  void WatchDeviceChanges(int descriptor,
                          std::function<std::optional<DeviceChangeKind>()> takeChange) override;

 private:
  // ---- NativeCore ----
  void MakeFormWindow(const Form& form) override;
  std::unique_ptr<NativePeer> MakePeer(const Control& control) override {
    return MakeQtControl(control, *this);
  }
  void ShowFormWindow() override { window_->Show(); }
  // The widgets stay until the backend goes: the close may come from one of
  // their own event handlers.
  void CloseFormWindow() override { window_->Hide(); }
  void GiveFocus(NativePeer* peer) override;
  std::optional<Point> PointerInClient() const override;
  std::optional<Size> ClientSize() const override;
  void StartTimer(std::uint64_t delayMs) override { timer_.start(static_cast<int>(delayMs)); }
  void StopTimer() override { timer_.stop(); }
  bool CatchUpAtNextTurn() override {
    catchUp_.start(0);
    return true;
  }
  ModalResult RunMessageForm(const MessageForm& form) override {
    return RunQtMessageForm(form, window_ ? window_->Window() : nullptr, fonts_.SystemFont());
  }
  void PaintNow() override;
  void ServeInput() override;

  // ---- QtSite ----
  QWidget* ContainerOf(const Control& control) const override;
  QFont FontFor(const Font& font) const override { return fonts_.For(font); }
  void Deliver(const InputEvent& event) override { NativeCore::Deliver(event); }
  void DeliverLater(const InputEvent& event) override {
    QTimer::singleShot(0, &timer_, [this, event] { Deliver(event); });
  }
  char16_t KeyPressInField(ComponentId field, char16_t character) override {
    return NativeCore::KeyPressInField(field, character);
  }
  void PointerMoved() override { NativeCore::PointerMoved(); }

  QtControl* Native(ComponentId id) const { return static_cast<QtControl*>(Peer(id)); }

  FontChooser fonts_;
  std::unique_ptr<QtFormWindow> window_;
  std::vector<std::unique_ptr<QSocketNotifier>> notifiers_;
  QtHintPopup hint_;
  QTimer timer_;
  QTimer catchUp_;
};

void WidgetBackend::MakeFormWindow(const Form& form) {
  FormWindowEvents events;
  // A command may open a modal message form: it runs once the menu bar (or
  // the accessibility bus's action) that triggered it has returned.
  events.menuClicked = [this](ComponentId item) { DeliverLater(MenuClickInput{item}); };
  events.closeRequested = [this] { Deliver(CloseInput{}); };
  events.resized = [this](int width, int height) { FormResized({width, height}); };
  events.pointerMoved = [this] { PointerMoved(); };
  events.tabPressed = [this](bool backwards) { Deliver(TabInput{backwards}); };
  window_ = std::make_unique<QtFormWindow>(form, fonts_.For(form.FormFont()), std::move(events));
}

// A window that is not active yet gives the widget the focus once it is.
void WidgetBackend::GiveFocus(NativePeer* peer) {
  if (!window_) return;
  auto* native = static_cast<QtControl*>(peer);
  QWidget* target = native != nullptr && native->Widget() != nullptr ? native->Widget()
                                                                      : window_->Client();
  if (target->isVisible() || !window_->Window()->isVisible()) target->setFocus(Qt::OtherFocusReason);
}

Size WidgetBackend::MeasureText(const Font& font, std::u16string_view text) {
  const QFontMetrics metrics(fonts_.For(font));
  const QSize size = metrics.size(0, ToDisplayText(text));
  return {size.width(), size.height()};
}

void WidgetBackend::ServeInput() {
  while (!Finished()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (QCoreApplication::closingDown()) break;
  }
}

void WidgetBackend::PaintNow() {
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

// Qt sends a parent no leave when the pointer moves onto a child: the core
// decides by the model's hit test at the pointer.
std::optional<Point> WidgetBackend::PointerInClient() const {
  if (!window_ || !window_->Window()->isVisible()) return std::nullopt;
  const QPoint global = QCursor::pos();
  const QWidget* top = QApplication::widgetAt(global);
  if (top == nullptr || top->window() != window_->Window()) return std::nullopt;
  QWidget* client = window_->Client();
  const QPoint p = client->mapFromGlobal(global);
  if (!client->rect().contains(p)) return std::nullopt;
  return Point{p.x(), p.y()};
}

std::optional<Size> WidgetBackend::ClientSize() const {
  if (!window_) return std::nullopt;
  return Size{window_->Client()->width(), window_->Client()->height()};
}

}  // namespace

std::unique_ptr<QtBackend> MakeQtBackend(const Clock& clock) {
  return std::make_unique<WidgetBackend>(clock);
}

}  // namespace kelvo::toolkit::qt
