#pragma once
// The widgets of the kinds that show one text: group box, push button, label.
#include "toolkit/controls.h"
#include "toolkit/qt/qt_control.h"

class QGroupBox;
class QLabel;
class QPushButton;

namespace kelvo::toolkit::qt {

class QtGroupBox final : public QtControl {
 public:
  using QtControl::QtControl;
  void Apply(Aspect aspect) override;

 private:
  QWidget* MakeWidget(QWidget* container) override;
  QGroupBox* box_ = nullptr;
};

// A click (pointer, Space, or the accessibility bus's action) is the model's.
// Space clicks the native button; Enter, which it ignores outside a dialog,
// goes to the model as a typed character, and the model clicks.
class QtButton final : public QtControl {
 public:
  using QtControl::QtControl;
  void Apply(Aspect aspect) override;

 private:
  QWidget* MakeWidget(QWidget* container) override;
  bool OnEvent(QObject* watched, QEvent* event) override;
  QPushButton* button_ = nullptr;
};

class QtLabel final : public QtControl {
 public:
  QtLabel(const Label& label, QtSite& site) : QtControl(label, site), label_(label) {}
  void Apply(Aspect aspect) override;

 private:
  QWidget* MakeWidget(QWidget* container) override;
  const Label& label_;
  QLabel* widget_ = nullptr;
};

}  // namespace kelvo::toolkit::qt
