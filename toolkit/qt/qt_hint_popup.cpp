#include "toolkit/qt/qt_hint_popup.h"

#include <algorithm>

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include "toolkit/qt/qt_text.h"

namespace kelvo::toolkit::qt {
namespace {

// Clear of an arrow pointer's tip.
constexpr int kBelowPointer = 21;

}  // namespace

QtHintPopup::~QtHintPopup() { delete label_; }

void QtHintPopup::Show(const std::vector<std::u16string>& lines, QPoint pointer) {
  if (label_ == nullptr) {
    label_ = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    label_->setAttribute(Qt::WA_ShowWithoutActivating);
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    label_->setTextFormat(Qt::PlainText);
    label_->setFont(font_);
    label_->setFrameStyle(QFrame::Box | QFrame::Plain);
    label_->setMargin(2);
    label_->setForegroundRole(QPalette::ToolTipText);
    label_->setBackgroundRole(QPalette::ToolTipBase);
    label_->setAutoFillBackground(true);
  }
  label_->setText(JoinLines(lines));
  label_->adjustSize();
  const QScreen* screen = QGuiApplication::screenAt(pointer);
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 4096, 4096);
  QPoint place(pointer.x(), pointer.y() + kBelowPointer);
  if (place.y() + label_->height() > area.bottom()) place.setY(pointer.y() - label_->height() - 2);
  place.setX(std::max(std::min(place.x(), area.right() - label_->width()), area.left()));
  place.setY(std::max(place.y(), area.top()));
  label_->move(place);
  label_->show();
  label_->raise();
}

void QtHintPopup::Hide() {
  if (label_ != nullptr) label_->hide();
}

QString QtHintPopup::ShownText() const {
  return label_ != nullptr && label_->isVisible() ? label_->text() : QString();
}

}  // namespace kelvo::toolkit::qt
