/*
 * Wraps the controls that show a single text in Qt widgets. Each MakeWidget builds its widget with
 * the model's text, and each Apply refreshes that text on a kText change before passing the aspect
 * on to QtControl. A button's clicks and its Enter key reach the model later, through
 * DeliverLater, rather than being acted on by the widget.
 */
#include "toolkit/qt/qt_simple_controls.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "toolkit/qt/qt_text.h"
#include "toolkit/text_controls.h"

namespace kelvo::toolkit::qt {

QWidget* QtGroupBox::MakeWidget(QWidget* container) {
  box_ = new QGroupBox(ToDisplayText(Model().Text()), container);
  return box_;
}

void QtGroupBox::Apply(Aspect aspect) {
  // Widget() is null before MakeWidget runs, so a text change made earlier is picked up when the
  // widget is built.
  if (aspect == Aspect::kText && Widget() != nullptr) box_->setTitle(ToDisplayText(Model().Text()));
  QtControl::Apply(aspect);
}

QWidget* QtButton::MakeWidget(QWidget* container) {
  button_ = new QPushButton(ToDisplayText(Model().Text()), container);
  // Without autoDefault, the button does not become a dialog's default button when it gets focus.
  button_->setAutoDefault(false);
  QObject::connect(button_, &QPushButton::clicked, this,
                   [this] { Site().DeliverLater(ClickInput{Id()}); });
  return button_;
}

bool QtButton::OnEvent(QObject*, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const int key = static_cast<QKeyEvent*>(event)->key();
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
  // Later, as a click is: the handler may open a modal form.
  Site().DeliverLater(CharInput{Id(), kKeyEnter});
  return true;
}

void QtButton::Apply(Aspect aspect) {
  if (aspect == Aspect::kText && Widget() != nullptr) button_->setText(ToDisplayText(Model().Text()));
  QtControl::Apply(aspect);
}

QWidget* QtLabel::MakeWidget(QWidget* container) {
  widget_ = new QLabel(ToDisplayText(Model().Text()), container);
  widget_->setTextFormat(Qt::PlainText);
  const Qt::Alignment horizontal =
      label_.Alignment() == TextAlignment::kCenter ? Qt::AlignHCenter : Qt::AlignLeft;
  widget_->setAlignment(horizontal | Qt::AlignTop);
  return widget_;
}

void QtLabel::Apply(Aspect aspect) {
  if (aspect == Aspect::kText && Widget() != nullptr) widget_->setText(ToDisplayText(Model().Text()));
  QtControl::Apply(aspect);
}

}  // namespace kelvo::toolkit::qt
