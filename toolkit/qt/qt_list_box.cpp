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

// Rows added behind the shown ones are appended; any other change refills
// the list.
void QtListBox::ShowRows() {
  const QSignalBlocker quiet(widget_);
  const std::vector<std::u16string>& rows = list_.Rows();
  const bool appended =
      shown_.size() <= rows.size() && std::equal(shown_.begin(), shown_.end(), rows.begin());
  if (!appended) {
    widget_->clear();
    shown_.clear();
  }
  for (std::size_t i = shown_.size(); i < rows.size(); ++i) {
    auto* item = new QListWidgetItem(ToDisplayText(rows[i]), widget_);
    if (list_.RowHeight() > 0) item->setSizeHint(QSize(0, list_.RowHeight()));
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
  widget_->clearSelection();
  for (int row = 0; row < list_.RowCount(); ++row) {
    if (list_.IsSelected(row)) widget_->item(row)->setSelected(true);
  }
  if (list_.CurrentRow() >= 0) {
    widget_->setCurrentRow(list_.CurrentRow(), QItemSelectionModel::NoUpdate);
    widget_->scrollToItem(widget_->item(list_.CurrentRow()));
  } else {
    widget_->setCurrentRow(-1, QItemSelectionModel::NoUpdate);
  }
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
