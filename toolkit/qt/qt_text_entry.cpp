#include "toolkit/qt/qt_text_entry.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>

#include "toolkit/display_lines.h"
#include "toolkit/qt/qt_text.h"

namespace kelvo::toolkit::qt {

bool DeliverTypedCharacters(QtSite& site, ComponentId control, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress: {
      const QString text = static_cast<QKeyEvent*>(event)->text();
      for (const QChar character : text) site.Deliver(CharInput{control, character.unicode()});
      return true;
    }
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::Drop:
    case QEvent::DragEnter:
      return true;
    default:
      return false;
  }
}

QWidget* QtEdit::MakeWidget(QWidget* container) {
  // No native length limit: it would cut the program's own texts too; the
  // model limits what the user types.
  widget_ = new QLineEdit(ToDisplayText(Model().Text()), container);
  widget_->setDragEnabled(false);
  widget_->setAcceptDrops(false);
  widget_->setContextMenuPolicy(Qt::NoContextMenu);
  return widget_;
}

void QtEdit::Fill() { ShowSelection(); }

void QtEdit::Apply(Aspect aspect) {
  if (Widget() == nullptr) return;
  switch (aspect) {
    case Aspect::kText:
      widget_->setText(ToDisplayText(Model().Text()));
      ShowSelection();
      return;
    case Aspect::kEditSelection:
      ShowSelection();
      return;
    default:
      QtControl::Apply(aspect);
  }
}

void QtEdit::ShowSelection() {
  if (edit_.AllSelected()) {
    widget_->selectAll();
  } else {
    widget_->deselect();
    widget_->end(false);
  }
}

bool QtEdit::OnEvent(QObject*, QEvent* event) { return DeliverTypedCharacters(Site(), Id(), event); }

QWidget* QtMemo::MakeWidget(QWidget* container) {
  widget_ = new QPlainTextEdit(container);
  widget_->setLineWrapMode(memo_.WordWrap() ? QPlainTextEdit::WidgetWidth
                                            : QPlainTextEdit::NoWrap);
  widget_->setVerticalScrollBarPolicy(memo_.VerticalScrollBar() ? Qt::ScrollBarAlwaysOn
                                                                : Qt::ScrollBarAsNeeded);
  widget_->setReadOnly(memo_.ReadOnly());
  widget_->setContextMenuPolicy(Qt::NoContextMenu);
  widget_->setAcceptDrops(false);
  Watch(widget_->viewport());
  return widget_;
}

void QtMemo::Fill() {
  shown_.clear();
  widget_->clear();
  ShowLines();
}

void QtMemo::Apply(Aspect aspect) {
  if (aspect == Aspect::kLines) {
    pending_ = true;
  } else {
    QtControl::Apply(aspect);
  }
}

void QtMemo::ShowPendingChanges() {
  if (!pending_ || Widget() == nullptr) return;
  pending_ = false;
  ShowLines();
}

// Lines appended to what is shown are appended natively; any other change
// rewrites the text. The newest line stays in view.
void QtMemo::ShowLines() {
  const std::vector<std::u16string>& lines = memo_.Lines();
  if (lines == shown_ && !widget_->document()->isEmpty()) return;
  const std::optional<std::size_t> firstNew = FirstAppended(shown_, lines);
  if (firstNew && !shown_.empty()) {
    for (std::size_t i = *firstNew; i < lines.size(); ++i) {
      widget_->appendPlainText(ToDisplayText(lines[i]));
    }
  } else {
    widget_->setPlainText(JoinLines(lines));
  }
  shown_ = lines;
  widget_->moveCursor(QTextCursor::End);
  widget_->verticalScrollBar()->setValue(widget_->verticalScrollBar()->maximum());
}

bool QtMemo::OnEvent(QObject* watched, QEvent* event) {
  if (watched != widget_ && watched != widget_->viewport()) return false;
  return DeliverTypedCharacters(Site(), Id(), event);
}

}  // namespace kelvo::toolkit::qt
