#pragma once
// The status bar with its panels side by side, each a label at its model
// width. A double-click anywhere on it reports the modifier keys that the
// double-click itself carried.
#include <vector>

#include "toolkit/controls.h"
#include "toolkit/qt/qt_control.h"

class QLabel;
class QStatusBar;

namespace kelvo::toolkit::qt {

class QtStatusBar final : public QtControl {
 public:
  QtStatusBar(const StatusBar& bar, QtSite& site) : QtControl(bar, site), bar_(bar) {}
  void Apply(Aspect aspect) override;

 private:
  QWidget* MakeWidget(QWidget* container) override;
  void Fill() override { ShowPanels(); }
  bool OnEvent(QObject* watched, QEvent* event) override;
  void ShowPanels();

  const StatusBar& bar_;
  QStatusBar* widget_ = nullptr;
  std::vector<QLabel*> panels_;
};

}  // namespace kelvo::toolkit::qt
