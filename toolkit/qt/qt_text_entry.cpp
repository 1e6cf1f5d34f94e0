/*
 * Ties Qt's QLineEdit and QPlainTextEdit to the Edit and Memo models. Typed text from key presses
 * and input-method commits passes through FilterTypedCharacters, which runs each character past
 * the site's key-press hook; if any character was changed or dropped, it swallows the event and
 * inserts the result itself. User edits are delivered as TextEditedInput carrying the whole text,
 * while program-set texts go through setText or under changingByProgram_ so they are not echoed
 * back. The memo defers line changes until ShowPendingChanges and keeps shown_ so it can append
 * lines rather than rewrite them.
 */
#include "toolkit/qt/qt_text_entry.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>
#include <algorithm>

#include "toolkit/display_lines.h"
#include "toolkit/qt/qt_text.h"

namespace kelvo::toolkit::qt {
namespace {

// The characters a key press types, as Windows would send them: Delete
// types none there.
bool TypesCharacter(QChar character) { return character.unicode() != 0x7f; }

std::u16string FromQString(const QString& text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                        static_cast<std::size_t>(text.size()));
}

// What a key press or an input method (dead keys, compose, an IME) types.
QString TypedText(const QEvent* event) {
  if (event->type() == QEvent::KeyPress) return static_cast<const QKeyEvent*>(event)->text();
  if (event->type() == QEvent::InputMethod) {
    return static_cast<const QInputMethodEvent*>(event)->commitString();
  }
  return {};
}

}  // namespace

bool FilterTypedCharacters(QtSite& site, ComponentId control, QEvent* event,
                           const std::function<void(const QString&)>& insert) {
  const QString text = TypedText(event);
  if (text.isEmpty()) return false;
  QString taken;
  bool changed = false;
  for (const QChar character : text) {
    // Delete skips the hook and is passed on as typed.
    if (!TypesCharacter(character)) {
      taken += character;
      continue;
    }
    // The site returns 0 when the handler swallows the character.
    const char16_t passed = site.KeyPressInField(control, character.unicode());
    if (passed != character.unicode()) changed = true;
    if (passed != 0) taken += QChar(passed);
  }
  // With every character unchanged, the editor handles the original event itself.
  if (!changed) return false;
  // When every character was swallowed, nothing is inserted, but the event is still consumed.
  if (!taken.isEmpty()) insert(taken);
  return true;
}

QWidget* QtEdit::MakeWidget(QWidget* container) {
  widget_ = new QLineEdit(ToDisplayText(Model().Text()), container);
  FitLengthLimit();
  // textEdited fires only for user edits, and the limit is refitted before delivery. With
  // MaxLength 10 and a 15-character program text, deleting to 12 gives a limit of 12, and deleting
  // to 8 gives 10.
  QObject::connect(widget_, &QLineEdit::textEdited, widget_, [this](const QString& text) {
    FitLengthLimit();
    Site().Deliver(TextEditedInput{Id(), FromQString(text)});
  });
  return widget_;
}

void QtEdit::FitLengthLimit() {
  if (edit_.MaxLength() <= 0) return;
  SetNativeLimit(std::max(edit_.MaxLength(), static_cast<int>(widget_->text().size())));
}

void QtEdit::SetNativeLimit(int limit) {
  if (widget_->maxLength() == limit) return;
  // setMaxLength resets caret and selection, so both are read first.
  const int caret = widget_->cursorPosition();
  const int start = widget_->selectionStart();
  const int length = static_cast<int>(widget_->selectedText().size());
  widget_->setMaxLength(limit);
  // A negative selectionStart means nothing is selected.
  if (start < 0) {
    widget_->setCursorPosition(caret);
  } else if (caret == start) {
    widget_->setSelection(start + length, -length);  // the caret at the selection's start
  } else {
    // Otherwise the caret sits at the selection's end, as setSelection leaves it.
    widget_->setSelection(start, length);
  }
}

void QtEdit::Apply(Aspect aspect) {
  if (Widget() == nullptr) return;
  switch (aspect) {
    case Aspect::kText: {
      const QString text = ToDisplayText(Model().Text());
      // Room for the whole text first, since setText cuts at the limit.
      if (widget_->maxLength() < text.size()) SetNativeLimit(static_cast<int>(text.size()));
      widget_->setText(text);  // setText is never reported as textEdited
      // Lowers the limit again to max(MaxLength, text length) once the text is in.
      FitLengthLimit();
      return;
    }
    case Aspect::kEditSelection:
      widget_->selectAll();
      return;
    default:
      QtControl::Apply(aspect);
  }
}

bool QtEdit::OnEvent(QObject* watched, QEvent* event) {
  // Only events aimed at the line edit itself are filtered.
  if (watched != widget_) return false;
  return FilterTypedCharacters(Site(), Id(), event,
                               [this](const QString& text) { widget_->insert(text); });
}

QWidget* QtMemo::MakeWidget(QWidget* container) {
  widget_ = new QPlainTextEdit(container);
  widget_->setLineWrapMode(memo_.WordWrap() ? QPlainTextEdit::WidgetWidth
                                            : QPlainTextEdit::NoWrap);
  widget_->setVerticalScrollBarPolicy(memo_.VerticalScrollBar() ? Qt::ScrollBarAlwaysOn
                                                                : Qt::ScrollBarAsNeeded);
  widget_->setReadOnly(memo_.ReadOnly());
  // textChanged also fires for program changes; UserChanged ignores those through
  // changingByProgram_.
  QObject::connect(widget_, &QPlainTextEdit::textChanged, widget_, [this] { UserChanged(); });
  Watch(widget_->viewport());
  return widget_;
}

void QtMemo::Fill() {
  // Emptying shown_ makes ShowLines rewrite the whole text rather than append.
  shown_.clear();
  changingByProgram_ = true;
  widget_->clear();
  changingByProgram_ = false;
  ShowLines();
}

void QtMemo::Apply(Aspect aspect) {
  if (aspect == Aspect::kLines) {
    // Line changes are only marked here, so several AppendLine calls in one handler lead to a
    // single update in ShowPendingChanges.
    pending_ = true;
  } else {
    QtControl::Apply(aspect);
  }
}

void QtMemo::ShowPendingChanges() {
  // Without a widget, the pending mark stays set for a later call.
  if (!pending_ || Widget() == nullptr) return;
  pending_ = false;
  ShowLines();
}

void QtMemo::UserChanged() {
  if (changingByProgram_) return;
  std::u16string text = FromQString(widget_->toPlainText());
  // shown_ follows what the user sees, so the next ShowLines compares the model's lines against
  // it.
  shown_ = SplitMemoText(text);
  Site().Deliver(TextEditedInput{Id(), std::move(text)});
}

// Lines appended to what is shown are appended natively; any other change
// rewrites the text. The newest line stays in view.
void QtMemo::ShowLines() {
  const std::vector<std::u16string>& lines = memo_.Lines();
  // Equal lines with an empty document still rewrite, which happens after Fill.
  if (lines == shown_ && !widget_->document()->isEmpty()) return;
  const std::optional<std::size_t> firstNew = FirstAppended(shown_, lines);
  changingByProgram_ = true;
  // Appending only happens when FirstAppended gives an index and something was already shown; any
  // other change goes to setPlainText.
  if (firstNew && !shown_.empty()) {
    for (std::size_t i = *firstNew; i < lines.size(); ++i) {
      // Each line passes through ToDisplayText, so a CR inside a line shows as a line break.
      widget_->appendPlainText(ToDisplayText(lines[i]));
    }
  } else {
    widget_->setPlainText(JoinLines(lines));
  }
  changingByProgram_ = false;
  shown_ = lines;
  widget_->moveCursor(QTextCursor::End);
  widget_->verticalScrollBar()->setValue(widget_->verticalScrollBar()->maximum());
}

bool QtMemo::OnEvent(QObject* watched, QEvent* event) {
  if (watched != widget_) return false;
  // Inserts at the caret as plain text.
  return FilterTypedCharacters(Site(), Id(), event,
                               [this](const QString& text) { widget_->insertPlainText(text); });
}

}  // namespace kelvo::toolkit::qt
