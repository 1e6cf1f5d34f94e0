#pragma once
// The one-line edit and the multi-line memo. The model inserts what the user
// types, so both widgets swallow every key and hand its characters to the
// model (Enter as 13, Backspace as 8); the widget then shows the model's text.
#include <string>
#include <vector>

#include "toolkit/qt/qt_control.h"
#include "toolkit/text_controls.h"

class QLineEdit;
class QPlainTextEdit;

namespace kelvo::toolkit::qt {

// True (swallowed) for every key press and input-method event; the typed
// characters go to `control` as CharInput.
bool DeliverTypedCharacters(QtSite& site, ComponentId control, QEvent* event);

class QtEdit final : public QtControl {
 public:
  QtEdit(const Edit& edit, QtSite& site) : QtControl(edit, site), edit_(edit) {}
  void Apply(Aspect aspect) override;

 private:
  QWidget* MakeWidget(QWidget* container) override;
  void Fill() override;
  bool OnEvent(QObject* watched, QEvent* event) override;
  // The model types at the end, or over the whole text when it is selected.
  void ShowSelection();

  const Edit& edit_;
  QLineEdit* widget_ = nullptr;
};

class QtMemo final : public QtControl {
 public:
  QtMemo(const Memo& memo, QtSite& site) : QtControl(memo, site), memo_(memo) {}
  void Apply(Aspect aspect) override;
  void ShowPendingChanges() override;

 private:
  QWidget* MakeWidget(QWidget* container) override;
  void Fill() override;
  bool OnEvent(QObject* watched, QEvent* event) override;
  void ShowLines();

  const Memo& memo_;
  QPlainTextEdit* widget_ = nullptr;
  std::vector<std::u16string> shown_;
  bool pending_ = false;
};

}  // namespace kelvo::toolkit::qt
