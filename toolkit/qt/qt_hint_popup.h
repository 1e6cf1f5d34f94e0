#pragma once
// The hint popup: the toolkit's own, because the model times and places it
// (QToolTip would hide by itself on any leave, press or focus change).
#include <string>
#include <vector>

#include <QFont>
#include <QPoint>

class QLabel;

namespace kelvo::toolkit::qt {

class QtHintPopup {
 public:
  explicit QtHintPopup(QFont font) : font_(font) {}
  ~QtHintPopup();
  QtHintPopup(const QtHintPopup&) = delete;
  QtHintPopup& operator=(const QtHintPopup&) = delete;

  // Shows `lines` below the pointer at `pointer` (screen coordinates),
  // above it where there is no room below.
  void Show(const std::vector<std::u16string>& lines, QPoint pointer);
  void Hide();
  // The text shown, empty while hidden.
  QString ShownText() const;

 private:
  QFont font_;
  QLabel* label_ = nullptr;
};

}  // namespace kelvo::toolkit::qt
