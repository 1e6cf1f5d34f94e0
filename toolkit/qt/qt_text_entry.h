#pragma once
// The one-line edit and the multi-line memo: Qt's own editors, with all
// they do (caret, selection, clipboard, undo, context menu, drag and drop).
// Each typed character goes to the model's key-press event before the
// editor sees the key, and each change the user makes is reported with the
// whole new text; texts the model sets are not reported back.
#include <functional>
#include <string>
#include <vector>

#include "toolkit/qt/qt_control.h"
#include "toolkit/text_controls.h"

class QLineEdit;
class QPlainTextEdit;

namespace kelvo::toolkit::qt {

// Runs the key-press event for the characters of a key press or of an
// input method's commit (a dead key, compose, an IME) bound for the field
// `control`; true when the event is to be swallowed because a handler
// changed or swallowed a character (the changed ones are then inserted by
// `insert`), false when the editor is to take the event as it is.
bool FilterTypedCharacters(QtSite& site, ComponentId control, QEvent* event,
                           const std::function<void(const QString&)>& insert);

class QtEdit final : public QtControl {
 public:
  QtEdit(const Edit& edit, QtSite& site) : QtControl(edit, site), edit_(edit) {}
  void Apply(Aspect aspect) override;

 private:
  QWidget* MakeWidget(QWidget* container) override;
  bool HasOwnContextMenu() const override { return true; }
  bool OnEvent(QObject* watched, QEvent* event) override;
  // The user can type up to the limit, and never beyond a longer text the
  // program set, as with a native limit that leaves the program's texts
  // alone (QLineEdit would cut them).
  void FitLengthLimit();
  // QLineEdit::setMaxLength sets the text anew, which puts the caret at the
  // end, drops the selection and forgets the undo steps: it is called only
  // when the limit must change, and the caret and selection are kept.
  void SetNativeLimit(int limit);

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
  bool HasOwnContextMenu() const override { return true; }
  void Fill() override;
  bool OnEvent(QObject* watched, QEvent* event) override;
  void ShowLines();
  void UserChanged();

  const Memo& memo_;
  QPlainTextEdit* widget_ = nullptr;
  std::vector<std::u16string> shown_;
  bool pending_ = false;
  bool changingByProgram_ = false;
};

}  // namespace kelvo::toolkit::qt
