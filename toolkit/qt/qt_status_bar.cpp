/*
 * Shows a status bar as a QStatusBar holding one label per model panel; the labels are created as
 * needed and kept for reuse. ShowPanels lays them out left to right at the model's widths. A left
 * double-click on a watched widget, including each panel label, goes to the model with the Shift
 * state.
 */
#include "toolkit/qt/qt_status_bar.h"

#include <QLabel>
#include <QMouseEvent>
#include <QStatusBar>

#include "toolkit/qt/qt_text.h"

namespace kelvo::toolkit::qt {

QWidget* QtStatusBar::MakeWidget(QWidget* container) {
  widget_ = new QStatusBar(container);
  widget_->setSizeGripEnabled(false);
  return widget_;
}

void QtStatusBar::Apply(Aspect aspect) {
  switch (aspect) {
    case Aspect::kPanels:
      ShowPanels();
      return;
    case Aspect::kText:
      // The panels rule what the bar shows.
      return;
    default:
      QtControl::Apply(aspect);
  }
}

// Panels stand at their model widths from the left edge; each is a label
// the accessibility bus reads by its text.
void QtStatusBar::ShowPanels() {
  if (Widget() == nullptr) return;
  const std::vector<StatusPanel>& panels = bar_.Panels();
  // Labels are only ever added; surplus ones are hidden rather than deleted, so a shrinking panel
  // list keeps them for later reuse.
  while (panels_.size() < panels.size()) {
    auto* label = new QLabel(widget_);
    label->setTextFormat(Qt::PlainText);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setContentsMargins(2, 0, 2, 0);
    label->setFont(widget_->font());
    Watch(label);
    label->show();
    panels_.push_back(label);
  }
  int left = 0;
  for (std::size_t i = 0; i < panels_.size(); ++i) {
    const bool used = i < panels.size();
    panels_[i]->setVisible(used);
    if (!used) continue;
    panels_[i]->setText(ToDisplayText(panels[i].text));
    // Each label is 2 px narrower and shorter than its panel: a 100 px panel at left 0 gets a 98
    // px label at x 0, y 1, and the next panel starts at 100.
    panels_[i]->setGeometry(left, 1, panels[i].width - 2, bar_.Bounds().height - 2);
    left += panels[i].width;
  }
}

bool QtStatusBar::OnEvent(QObject*, QEvent* event) {
  if (event->type() != QEvent::MouseButtonDblClick) return false;
  const auto* mouse = static_cast<QMouseEvent*>(event);
  if (mouse->button() != Qt::LeftButton) return true;
  const bool shift = (mouse->modifiers() & Qt::ShiftModifier) != 0;
  Site().Deliver(DoubleClickInput{Id(), ShiftState{shift}});
  return true;
}

}  // namespace kelvo::toolkit::qt
