#pragma once
// A list box as a QListWidget. The rows, the current row and the selection
// are the model's: the widget shows them after each event, never fires a
// click of its own, and turns a pointer pick or an arrow key into an input
// event instead of changing itself.
#include <string>
#include <vector>

#include "toolkit/list_box.h"
#include "toolkit/qt/qt_control.h"

class QListWidget;

namespace kelvo::toolkit::qt {

class QtListBox final : public QtControl {
 public:
  QtListBox(const ListBox& list, QtSite& site) : QtControl(list, site), list_(list) {}
  void Apply(Aspect aspect) override;
  void ShowPendingChanges() override;

 private:
  QWidget* MakeWidget(QWidget* container) override;
  void Fill() override;
  bool OnEvent(QObject* watched, QEvent* event) override;
  void ShowRows();
  void ShowSelection();
  // The row step for `key`; 0 for a key that moves nothing.
  int StepFor(int key) const;

  const ListBox& list_;
  QListWidget* widget_ = nullptr;
  std::vector<std::u16string> shown_;
  bool pending_ = false;
};

}  // namespace kelvo::toolkit::qt
