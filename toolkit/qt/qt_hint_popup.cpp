/*
 * Shows hint lines given by the model in a frameless, tooltip-styled label that is created on the
 * first Show and reused afterwards. Each Show sets the text, sizes the label to fit it and asks
 * PlaceHint for a position inside the usable area of the screen under the pointer. The label
 * neither takes focus nor catches the mouse, so showing it disturbs neither.
 */
#include "toolkit/qt/qt_hint_popup.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include "toolkit/hint_placement.h"
#include "toolkit/qt/qt_text.h"

namespace kelvo::toolkit::qt {
namespace {

// Qt does not tell the pointer's size; the common one.
constexpr int kCursorHeight = 32;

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
  // Falls back to the primary screen, and to a fixed 4096 px square if Qt reports no screen at
  // all.
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 4096, 4096);
  const Point place = PlaceHint({{pointer.x(), pointer.y()},
                                 {label_->width(), label_->height()},
                                 {area.x(), area.y(), area.width(), area.height()},
                                 kCursorHeight});
  label_->move(place.x, place.y);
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
