#include "toolkit/qt/qt_control.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include "toolkit/qt/qt_text.h"

namespace kelvo::toolkit::qt {
namespace {

// The accessible name: the caption, else the design's name.
QString AccessibleNameOf(const Control& model) {
  return model.Text().empty() || model.Kind() == ControlKind::kEdit ? FromUtf8(model.Name())
                                                                   : ToDisplayText(model.Text());
}

bool IsTabKey(const QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const int key = static_cast<const QKeyEvent*>(event)->key();
  return key == Qt::Key_Tab || key == Qt::Key_Backtab;
}

}  // namespace

QtControl::~QtControl() {
  // The form's window deletes the widgets; one left over goes with us.
  delete widget_.data();
}

void QtControl::Create() {
  QWidget* widget = MakeWidget(site_.ContainerOf(model_));
  widget_ = widget;
  // Focus moves are the model's: the widget takes the focus only when the
  // model gives it.
  widget->setFocusPolicy(Qt::NoFocus);
  widget->setFont(site_.FontFor(model_.GetFont()));
  widget->setAccessibleName(AccessibleNameOf(model_));
  widget->setObjectName(FromUtf8(model_.Name()));
  Watch(widget);
  PlaceInModelBounds();
  Fill();
  widget->setVisible(model_.Visible());
}

void QtControl::Watch(QWidget* part) {
  part->setMouseTracking(true);
  part->installEventFilter(this);
}

void QtControl::Apply(Aspect aspect) {
  if (!widget_) return;
  switch (aspect) {
    case Aspect::kBounds:
      PlaceInModelBounds();
      return;
    case Aspect::kVisible:
      widget_->setVisible(model_.Visible());
      return;
    case Aspect::kText:
      widget_->setAccessibleName(AccessibleNameOf(model_));
      return;
    default:
      // Hints are the hint popup's; the other aspects belong to their kinds.
      return;
  }
}

void QtControl::PlaceInModelBounds() {
  const Rect& b = model_.Bounds();
  widget_->setGeometry(b.left, b.top, b.width, b.height);
}

bool QtControl::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::Enter:
    case QEvent::Leave:
      site_.PointerMoved();
      break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && model_.TabStop()) {
        site_.Deliver(FocusInput{Id(), true});
      }
      break;
    case QEvent::ContextMenu:
      if (!HasOwnContextMenu()) return true;
      break;
    default:
      break;
  }
  if (IsTabKey(event)) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool backwards =
        key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier) != 0;
    site_.Deliver(TabInput{backwards});
    return true;
  }
  // The handler may have closed the form and taken the widget with it.
  if (!widget_) return true;
  return OnEvent(watched, event);
}

}  // namespace kelvo::toolkit::qt
