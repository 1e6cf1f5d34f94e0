/*
 * Puts a form in a top-level window made of three nested widgets: a frame that turns its close
 * button into a request, a client area that reports size, pointer moves and Tab presses, and a
 * menu bar whose actions report clicks by component id. Every report goes through the callbacks
 * held in events_. Menu actions are kept by id in actions_, so later model changes can update
 * their text and visibility in place. A separate filter object watches the frame and the menu bar
 * for pointer moves.
 */
#include "toolkit/qt/qt_form_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "toolkit/qt/qt_text.h"

namespace kelvo::toolkit::qt {

class QtFormWindow::FrameWidget final : public QWidget {
 public:
  explicit FrameWidget(std::function<void()> closeRequested)
      : closeRequested_(std::move(closeRequested)) {}

 protected:
  void closeEvent(QCloseEvent* event) override {
    // The model decides whether and when the window closes.
    event->ignore();
    closeRequested_();
  }

 private:
  std::function<void()> closeRequested_;
};

class QtFormWindow::ClientWidget final : public QWidget {
 public:
  ClientWidget(QWidget* parent, FormWindowEvents& events) : QWidget(parent), events_(events) {
    // Without mouse tracking, Qt sends mouseMoveEvent only while a button is held, so plain hover
    // moves would never reach pointerMoved.
    setMouseTracking(true);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    events_.resized(event->size().width(), event->size().height());
  }
  void mouseMoveEvent(QMouseEvent*) override { events_.pointerMoved(); }
  void leaveEvent(QEvent*) override { events_.pointerMoved(); }
  void enterEvent(QEnterEvent*) override { events_.pointerMoved(); }
  // Focus moves are the model's, from the bare form too.
  bool event(QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      // Returning true consumes the key before QWidget::event can move focus among the children;
      // Backtab, or Tab with Shift held, counts as backwards.
      if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
        events_.tabPressed(key->key() == Qt::Key_Backtab ||
                           (key->modifiers() & Qt::ShiftModifier) != 0);
        return true;
      }
    }
    return QWidget::event(event);
  }

 private:
  FormWindowEvents& events_;
};

// The pointer over the menu bar or leaving the window: no control is under
// it any more, and Qt may not tell the control it left.
class QtFormWindow::PointerWatch final : public QObject {
 public:
  explicit PointerWatch(FormWindowEvents& events) : events_(events) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseMove || type == QEvent::Enter || type == QEvent::Leave) {
      events_.pointerMoved();
    }
    return false;
  }

 private:
  FormWindowEvents& events_;
};

// events_ is declared before window_ and client_, so it is built before the frame's lambda and the
// ClientWidget come to refer to it.
QtFormWindow::QtFormWindow(const Form& form, QFont font, FormWindowEvents events)
    : events_(std::move(events)),
      window_(new FrameWidget([this] { events_.closeRequested(); })),
      menuBar_(new QMenuBar(window_)),
      client_(new ClientWidget(window_, events_)) {
  window_->setWindowTitle(ToDisplayText(form.Caption()));
  window_->setFont(font);
  window_->setAccessibleName(ToDisplayText(form.Caption()));
  // A desktop-wide menu bar would drop items that open no menu.
  menuBar_->setNativeMenuBar(false);
  menuBar_->setAccessibleName(QStringLiteral("MainMenu1"));
  client_->setObjectName(QStringLiteral("client"));
  auto* layout = new QVBoxLayout(window_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->setMenuBar(menuBar_);
  layout->addWidget(client_, 1);
  pointerWatch_ = std::make_unique<PointerWatch>(events_);
  // Without tracking, moves over the menu bar would reach the filter only while a button is held.
  menuBar_->setMouseTracking(true);
  menuBar_->installEventFilter(pointerWatch_.get());
  window_->installEventFilter(pointerWatch_.get());
  for (const auto& item : form.MenuItems()) AddMenuItem(*item);
  const Size size = form.ClientSize();
  client_->setMinimumSize(0, 0);
  // The client area gets the form's client size and the window adds the menu bar's height: a
  // 400x300 form with a 22 px bar becomes a 400x322 window.
  window_->resize(size.width, size.height + menuBar_->sizeHint().height());
  // Fixing the whole window's size also locks the client size under the menu bar.
  if (!form.Resizable()) window_->setFixedSize(window_->size());
}

QtFormWindow::~QtFormWindow() {
  window_->removeEventFilter(pointerWatch_.get());
  menuBar_->removeEventFilter(pointerWatch_.get());
  // Deleting the frame also deletes the menu bar, the client and the layout, all of which are its
  // children.
  delete window_;
}

QWidget* QtFormWindow::Window() const { return window_; }
QWidget* QtFormWindow::Client() const { return client_; }

void QtFormWindow::AddMenuItem(const MenuItem& item) {
  QAction* action = menuBar_->addAction(ToDisplayText(item.Caption()));
  action->setVisible(item.Visible());
  action->setObjectName(FromUtf8(item.Name()));
  const ComponentId id = item.Id();
  // The id is captured by value, so the lambda does not depend on the item living on; using
  // menuBar_ as the context ends the connection when the bar is deleted.
  QObject::connect(action, &QAction::triggered, menuBar_, [this, id] { events_.menuClicked(id); });
  actions_[id] = action;
}

void QtFormWindow::ApplyMenuItem(const MenuItem& item, Aspect aspect) {
  auto it = actions_.find(item.Id());
  // An item that was not added at construction has no action and is ignored.
  if (it == actions_.end()) return;
  if (aspect == Aspect::kText) it->second->setText(ToDisplayText(item.Caption()));
  if (aspect == Aspect::kVisible) it->second->setVisible(item.Visible());
}

void QtFormWindow::Show() {
  window_->show();
  window_->raise();
  window_->activateWindow();
}

void QtFormWindow::Hide() { window_->hide(); }

}  // namespace kelvo::toolkit::qt
