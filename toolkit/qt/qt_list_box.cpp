#include "toolkit/qt/qt_list_box.h"

#include <algorithm>

#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QSignalBlocker>

#include "toolkit/qt/qt_text.h"

namespace kelvo::toolkit::qt {

QWidget* QtListBox::MakeWidget(QWidget* container) {
  widget_ = new QListWidget(container);
  // The rows stand in the model's order, which is what row positions mean.
  widget_->setSortingEnabled(false);
  widget_->setUniformItemSizes(true);
  widget_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  widget_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Watch(widget_->viewport());
  return widget_;
}

void QtListBox::Fill() {
  shown_.clear();
  widget_->clear();
  ShowRows();
}

void QtListBox::Apply(Aspect aspect) {
  switch (aspect) {
    case Aspect::kRows:
    case Aspect::kCurrentRow:
    case Aspect::kSelection:
      pending_ = true;
      return;
    default:
      QtControl::Apply(aspect);
  }
}

void QtListBox::ShowPendingChanges() {
  if (!pending_ || Widget() == nullptr) return;
  pending_ = false;
  ShowRows();
}

// The widget's items are brought to the model's rows in place: a changed
// text is set, rows beyond the old count are added, surplus ones removed. A
// rescan that finds the same boxes then changes no item at all (each item
// change costs a repaint and a notice to the accessibility bus).
void QtListBox::ShowRows() {
  const QSignalBlocker quiet(widget_);
  const std::vector<std::u16string>& rows = list_.Rows();
  const std::size_t kept = std::min(shown_.size(), rows.size());
  for (std::size_t i = 0; i < kept; ++i) {
    if (shown_[i] != rows[i]) widget_->item(static_cast<int>(i))->setText(ToDisplayText(rows[i]));
  }
  for (std::size_t i = kept; i < rows.size(); ++i) {
    auto* item = new QListWidgetItem(ToDisplayText(rows[i]), widget_);
    if (list_.RowHeight() > 0) item->setSizeHint(QSize(0, list_.RowHeight()));
  }
  while (widget_->count() > static_cast<int>(rows.size())) {
    delete widget_->takeItem(widget_->count() - 1);
  }
  shown_ = rows;
  ShowSelection();
}

// Switching the selection mode keeps the items; the model's selection is
// then set row by row, and the current row without touching it.
void QtListBox::ShowSelection() {
  const QSignalBlocker quiet(widget_);
  const auto mode = list_.MultiSelect() ? QAbstractItemView::ExtendedSelection
                                        : QAbstractItemView::SingleSelection;
  if (widget_->selectionMode() != mode) widget_->setSelectionMode(mode);
  for (int row = 0; row < list_.RowCount(); ++row) {
    QListWidgetItem* item = widget_->item(row);
    if (item->isSelected() != list_.IsSelected(row)) item->setSelected(list_.IsSelected(row));
  }
  if (widget_->currentRow() == list_.CurrentRow()) return;
  widget_->setCurrentRow(list_.CurrentRow(), QItemSelectionModel::NoUpdate);
  if (list_.CurrentRow() >= 0) widget_->scrollToItem(widget_->item(list_.CurrentRow()));
}

bool QtListBox::OnEvent(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      if (watched != widget_->viewport() || mouse->button() != Qt::LeftButton) return true;
      const QListWidgetItem* item = widget_->itemAt(mouse->position().toPoint());
      if (item != nullptr) Site().Deliver(RowPickInput{Id(), widget_->row(item)});
      return true;
    }
    case QEvent::MouseButtonRelease:
      return true;
    case QEvent::MouseMove:
      // Dragging with a button down would select behind the model's back.
      return static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton;
    case QEvent::KeyPress: {
      const int step = StepFor(static_cast<QKeyEvent*>(event)->key());
      if (step != 0) Site().Deliver(RowStepInput{Id(), step});
      // Letters would jump to a row, Space would select one.
      return true;
    }
    default:
      return false;
  }
}

int QtListBox::StepFor(int key) const {
  const int rows = std::max(list_.RowCount(), 1);
  const int rowHeight = std::max(list_.RowHeight(), 1);
  const int page = std::max(widget_->viewport()->height() / rowHeight - 1, 1);
  switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Left:
      return -1;
    case Qt::Key_Down:
    case Qt::Key_Right:
      return 1;
    case Qt::Key_PageUp:
      return -page;
    case Qt::Key_PageDown:
      return page;
    case Qt::Key_Home:
      return -rows;
    case Qt::Key_End:
      return rows;
    default:
      return 0;
  }
}

}  // namespace kelvo::toolkit::qt
