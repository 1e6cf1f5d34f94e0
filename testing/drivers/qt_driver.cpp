// The window driver of the Qt backend, offscreen and in-process: real Qt
// input events on the backend's widgets (found by their design names), and
// what the widgets show read back from them. Time is real (a steady clock).
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QDialog>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <stdexcept>

#include "os/linux/steady_clock.h"
#include "testing/window_driver.h"
#include "toolkit/control.h"
#include "toolkit/qt/qt_backend.h"

namespace kelvo::testing {
using namespace kelvo::toolkit;  // NOLINT: the driver speaks the toolkit's terms throughout
namespace {

std::u16string Utf16(const QString& text) { return text.toStdU16String(); }

// Splits only on '\n', keeping empty parts. Empty text gives one empty line, and "a\n" gives "a"
// and "".
std::vector<std::u16string> Lines(const QString& text) {
  std::vector<std::u16string> lines;
  for (const QString& line : text.split(u'\n')) lines.push_back(Utf16(line));
  return lines;
}

// The returned caption is compared exactly with a dialog button's text, ampersand included. Every
// result other than yes and no maps to the plain OK button.
QString Caption(ModalResult result) {
  switch (result) {
    case ModalResult::kYes:
      return QStringLiteral("&Ja");
    case ModalResult::kNo:
      return QStringLiteral("&Nein");
    default:
      return QStringLiteral("OK");
  }
}

// kDelete breaks out to the final return, so Delete is also what any value missing from the switch
// maps to.
Qt::Key QtKey(EditingKey key) {
  switch (key) {
    case EditingKey::kHome:
      return Qt::Key_Home;
    case EditingKey::kEnd:
      return Qt::Key_End;
    case EditingKey::kLeft:
      return Qt::Key_Left;
    case EditingKey::kRight:
      return Qt::Key_Right;
    case EditingKey::kDelete:
      break;
  }
  return Qt::Key_Delete;
}

// The middle of the stretch of the field's width where a click puts the
// caret before `position`.
QPoint CaretPlaceIn(QLineEdit* edit, int position) {
  // Scans every x at half height and keeps the first and last x whose caret position matches. For
  // example, if position 3 covers x 20 to 27, the click point is x 23.
  const int y = edit->height() / 2;
  int first = -1;
  int last = -1;
  for (int x = 0; x < edit->width(); ++x) {
    if (edit->cursorPositionAt(QPoint(x, y)) != position) continue;
    if (first < 0) first = x;
    last = x;
  }
  if (first < 0) throw std::logic_error("no place in the field for the caret there");
  return {(first + last) / 2, y};
}

// Qt wants one QApplication for the whole program, made before the first
// widget; the first Qt driver makes it, on Qt's screenless platform unless
// the environment chose another, so that a program whose tests run only
// on other drivers never starts Qt. It goes after the last test, before
// the program ends (Qt frees its font database, fontconfig's data, then).
QApplication* qtApplication = nullptr;

// argc and argv are static because QApplication keeps references to them for its whole life.
// setenv with overwrite 0 leaves any platform the environment already set.
void MakeQtApplicationOnce() {
  static int argc = 1;
  static char name[] = "window-tests";
  static char* argv[] = {name, nullptr};
  if (qtApplication != nullptr) return;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  qtApplication = new QApplication(argc, argv);
}

class QtApplicationEnd final : public ::testing::Environment {
 public:
  // Deletes the application after the last test. It is then made anew only if a later driver asks
  // for it.
  void TearDown() override {
    delete qtApplication;
    qtApplication = nullptr;
  }
};

// Registered during static initialisation, so Google Test runs TearDown once all tests have
// finished.
const ::testing::Environment* const kQtApplicationEnd =
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnd);

class QtDriver final : public WindowDriver {
 public:
  // backend_ is made with clock_, which is declared before it and so already built. The screen
  // lookup below needs the QApplication that the registration makes first.
  QtDriver() : backend_(qt::MakeQtBackend(clock_)) {
    // The pointer stays where the last test left it, over the place where
    // this test's window opens: start it at the screen's right edge, which
    // the window does not reach.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QCursor::setPos(screen.right(), screen.center().y());
    // deviceSignal_[1] is written by DeviceChange and deviceSignal_[0] is watched by the backend.
    // Each byte carries one change kind.
    if (pipe(deviceSignal_) != 0) throw std::runtime_error("no pipe");
    // Reads one byte per wake-up and casts it back to a kind. A failed or short read yields no
    // change.
    backend_->WatchDeviceChanges(deviceSignal_[0], [this]() -> std::optional<DeviceChangeKind> {
      char byte = 0;
      if (read(deviceSignal_[0], &byte, 1) != 1) return std::nullopt;
      return static_cast<DeviceChangeKind>(byte);
    });
    QObject::connect(&dialogWatch_, &QTimer::timeout, [this] { AnswerOpenDialog(); });
    // Polls every 5 ms for a modal dialog, because the dialog's own loop blocks whichever test
    // step opened it.
    dialogWatch_.start(5);
  }
  ~QtDriver() override {
    // The watch is stopped and the backend destroyed before the pipe closes, so neither the dialog
    // callback nor the pipe reader runs on a half-torn driver.
    dialogWatch_.stop();
    backend_.reset();
    close(deviceSignal_[0]);
    close(deviceSignal_[1]);
  }

  // Gives the model observed_ rather than the real backend, so each created control also passes
  // through WatchMemo.
  Backend& GetBackend() override { return observed_; }
  Clock& GetClock() override { return clock_; }
  bool VirtualTime() override { return false; }

  void Click(std::string_view control) override {
    QTest::mouseClick(Find<QWidget>(control), Qt::LeftButton);
    Settle();
  }
  void ClickMenu(std::string_view item) override {
    QMenuBar* bar = Frame()->findChild<QMenuBar*>();
    QAction* action = FindAction(item);
    // Clicks the menu bar at the centre of the item's own place in the bar. FindAction only looks
    // at top-level items.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(action).center());
    Settle();
  }
  void PickRow(std::string_view list, int row) override {
    Settle();  // the user sees the rows before picking one
    auto* widget = Find<QListWidget>(list);
    const QPoint at = widget->visualItemRect(widget->item(row)).center();
    QTest::mouseClick(widget->viewport(), Qt::LeftButton, {}, at);
    Settle();
  }
  void PressArrow(int delta) override {
    // Only the sign of delta matters: any negative value is Up, zero or more is Down.
    QTest::keyClick(FocusWidget(), delta < 0 ? Qt::Key_Up : Qt::Key_Down);
    Settle();
  }
  void PressTab(bool backwards) override {
    // Backtab is sent with Shift held, as a real Shift+Tab arrives.
    QTest::keyClick(FocusWidget(), backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                    backwards ? Qt::ShiftModifier : Qt::NoModifier);
    Settle();
  }
  // The focus widget is looked up again for each character, since a Return or Tab can move the
  // focus while typing.
  void Type(std::u16string_view text) override {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char16_t c = text[i];
      QWidget* target = FocusWidget();
      // Return (13), Space and Backspace (8) go as named keys, so widgets that react to the key
      // code see them. Every other character goes as a key event that carries only its text.
      if (c == 13) {
        QTest::keyClick(target, Qt::Key_Return);
      } else if (c == u' ') {
        QTest::keyClick(target, Qt::Key_Space);
      } else if (c == 8) {
        QTest::keyClick(target, Qt::Key_Backspace);
      } else {
        // A character beyond the basic plane is one key with both halves.
        const bool pair = QChar::isHighSurrogate(c) && i + 1 < text.size() &&
                          QChar::isLowSurrogate(text[i + 1]);
        // For U+1F600, written as two code units, both halves go in one event and i skips the
        // second. A lone surrogate is sent on its own.
        const QString typed = QString::fromUtf16(text.data() + i, pair ? 2 : 1);
        if (pair) ++i;
        QTest::sendKeyEvent(QTest::Press, target, Qt::Key_unknown, typed, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, target, Qt::Key_unknown, typed, Qt::NoModifier);
      }
    }
    Settle();
  }
  void Compose(std::u16string_view text) override {
    // Unlike Type, the whole text arrives as a single input-method commit to the focus widget.
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
    QApplication::sendEvent(FocusWidget(), &commit);
    Settle();
  }
  void ClickInto(std::string_view field, std::size_t position) override {
    const int at = static_cast<int>(position);
    QWidget* widget = Find<QWidget>(field);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
      QTest::mouseClick(edit, Qt::LeftButton, {}, CaretPlaceIn(edit, at));
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(widget)) {
      // A fresh cursor on the memo's document locates the character's place without moving the
      // memo's own caret.
      QTextCursor caret(memo->document());
      caret.setPosition(at);
      QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, memo->cursorRect(caret).center());
    } else {
      throw std::logic_error(std::string(field) + " is no edit field");
    }
    Settle();
  }
  void ClickAfterText(std::string_view field) override {
    QWidget* widget = Find<QWidget>(field);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
      QTest::mouseClick(edit, Qt::LeftButton, {},
                        CaretPlaceIn(edit, static_cast<int>(edit->text().size())));
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(widget)) {
      QTextCursor caret(memo->document());
      // Moves the local cursor to the document's end and clicks at its rectangle, after scrolling
      // the view with ensureCursorVisible.
      caret.movePosition(QTextCursor::End);
      memo->ensureCursorVisible();
      QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, memo->cursorRect(caret).center());
    } else {
      throw std::logic_error(std::string(field) + " is no edit field");
    }
    Settle();
  }
  // Only line edits can be dragged over. The pointer passes through the midpoint before the end,
  // so the widget sees a real drag rather than a jump.
  void DragOver(std::string_view field, std::size_t from, std::size_t to) override {
    auto* edit = Find<QLineEdit>(field);
    const QPoint start = CaretPlaceIn(edit, static_cast<int>(from));
    const QPoint end = CaretPlaceIn(edit, static_cast<int>(to));
    QTest::mousePress(edit, Qt::LeftButton, {}, start);
    QTest::mouseMove(edit, (start + end) / 2);
    QTest::mouseMove(edit, end);
    QTest::mouseRelease(edit, Qt::LeftButton, {}, end);
    Settle();
  }
  void PressKey(EditingKey key, bool shift) override {
    QTest::keyClick(FocusWidget(), QtKey(key), shift ? Qt::ShiftModifier : Qt::NoModifier);
    Settle();
  }
  void MovePointerTo(std::string_view control) override {
    QWidget* widget = Find<QWidget>(control);
    // A group box's own area is its title line; its middle may be a child's.
    const QPoint at = qobject_cast<QGroupBox*>(widget) != nullptr ? QPoint(3, 3)
                                                                    : widget->rect().center();
    QTest::mouseMove(widget, at);
    Settle();
  }
  void MovePointerOffControls() override {
    QMenuBar* bar = Frame()->findChild<QMenuBar*>();
    // The menu bar's far right, 3 pixels from its edge, is taken as a place over the frame but
    // over no control.
    QTest::mouseMove(bar, QPoint(bar->width() - 3, bar->height() / 2));
    Settle();

  }
  void DoubleClick(std::string_view control, bool shift) override {
    QTest::mouseDClick(Find<QWidget>(control), Qt::LeftButton,
                       shift ? Qt::ShiftModifier : Qt::NoModifier);
    Settle();
  }
  void DeviceChange(DeviceChangeKind kind) override {
    // The kind travels as one byte through the pipe. Settle then gives the backend's watcher time
    // to read and handle it.
    const char byte = static_cast<char>(kind);
    if (write(deviceSignal_[1], &byte, 1) != 1) throw std::runtime_error("pipe full");
    Settle();
  }
  void CloseWindow() override {
    Frame()->close();
    Settle();
  }
  // Answers are queued and consumed one per served dialog, in order, by AnswerOpenDialog.
  void AnswerNextDialog(ModalResult result) override { answers_.push_back(result); }
  void LetDueTimersRun() override { Settle(); }
  void LetTimePass(int ms) override {
    // Real waiting: the steady clock moves by at least ms before the final Settle.
    QTest::qWait(ms);
    Settle();
  }
  void WhileNextDialogIsOpen(std::function<void()> step) override {
    // Steps are queued. AnswerOpenDialog runs the next one each time it serves a dialog.
    whileOpen_.push_back(std::move(step));
  }

  std::u16string WindowCaption() override { return Utf16(Frame()->windowTitle()); }
  Size ClientSize() override {
    const QSize size = Client()->size();
    return {size.width(), size.height()};
  }
  std::u16string Text(std::string_view control) override {
    QWidget* widget = Find<QWidget>(control);
    if (auto* button = qobject_cast<QPushButton*>(widget)) return Utf16(button->text());
    if (auto* box = qobject_cast<QGroupBox*>(widget)) return Utf16(box->title());
    if (auto* label = qobject_cast<QLabel*>(widget)) return Utf16(label->text());
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) return Utf16(edit->text());
    // Any other widget yields empty text.
    return {};  // a list, memo or status bar shows no caption
  }
  std::vector<std::u16string> TextLines(std::string_view control) override {
    return Lines(QString::fromStdU16String(Text(control)));
  }
  Rect Bounds(std::string_view control) override {
    const QRect r = Find<QWidget>(control)->geometry();
    return {r.x(), r.y(), r.width(), r.height()};
  }
  bool Showing(std::string_view control) override { return Find<QWidget>(control)->isVisible(); }
  std::vector<std::u16string> Rows(std::string_view list) override {
    auto* widget = Find<QListWidget>(list);
    std::vector<std::u16string> rows;
    for (int i = 0; i < widget->count(); ++i) rows.push_back(Utf16(widget->item(i)->text()));
    return rows;
  }
  int CurrentRow(std::string_view list) override { return Find<QListWidget>(list)->currentRow(); }
  std::vector<int> SelectedRows(std::string_view list) override {
    auto* widget = Find<QListWidget>(list);
    std::vector<int> rows;
    for (int i = 0; i < widget->count(); ++i) {
      if (widget->item(i)->isSelected()) rows.push_back(i);
    }
    return rows;
  }
  bool MultipleSelection(std::string_view list) override {
    // Every mode other than SingleSelection counts as multiple, including NoSelection.
    return Find<QListWidget>(list)->selectionMode() != QAbstractItemView::SingleSelection;
  }
  std::vector<std::u16string> MemoLines(std::string_view memo) override {
    const QString text = Find<QPlainTextEdit>(memo)->toPlainText();
    // Empty text reports no lines instead of the single empty line that Lines would give.
    return text.isEmpty() ? std::vector<std::u16string>{} : Lines(text);
  }
  std::vector<TimedLines> MemoHistory(std::string_view memo) override {
    // History is keyed by control name. A memo that never changed reports an empty history.
    Find<QPlainTextEdit>(memo);  // an unknown name throws, as every reader does
    const auto found = memoHistory_.find(std::string(memo));
    return found != memoHistory_.end() ? found->second : std::vector<TimedLines>{};
  }
  std::u16string SelectedText(std::string_view field) override {
    return Utf16(Find<QLineEdit>(field)->selectedText());
  }
  std::vector<std::u16string> Panels(std::string_view bar) override {
    std::vector<QLabel*> labels;
    // Hidden labels are skipped, and the rest are ordered by x, so the panels read left to right
    // regardless of creation order.
    for (QLabel* label : Find<QStatusBar>(bar)->findChildren<QLabel*>()) {
      if (!label->isHidden()) labels.push_back(label);
    }
    std::sort(labels.begin(), labels.end(),
              [](QLabel* a, QLabel* b) { return a->x() < b->x(); });
    std::vector<std::u16string> texts;
    for (QLabel* label : labels) texts.push_back(Utf16(label->text()));
    return texts;
  }
  bool MenuItemShowing(std::string_view item) override { return FindAction(item)->isVisible(); }
  std::u16string MenuItemCaption(std::string_view item) override {
    return Utf16(FindAction(item)->text());
  }
  // A hidden action keeps its text.
  bool ReadsHiddenMenuItems() override { return true; }
  std::string Focused() override {
    QWidget* focused = Frame()->focusWidget();
    // Focus on the client area itself counts as no control focused, so the result is an empty
    // name.
    return focused != nullptr && focused->objectName() != QLatin1String("client")
               ? focused->objectName().toStdString()
               : std::string();
  }
  std::vector<std::u16string> HintLines() override {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* label = qobject_cast<QLabel*>(top);
      // A hint is a visible top-level label of tool-tip type. The first one found gives the lines,
      // and with none the result is empty.
      if (label != nullptr && top->windowType() == Qt::ToolTip && top->isVisible()) {
        return Lines(label->text());
      }
    }
    return {};
  }
  std::vector<std::u16string> DialogTexts() override { return dialogs_; }
  bool WindowGone() override { return Frame() == nullptr || !Frame()->isVisible(); }

 private:
  // Lets posted events, zero-time timers and the device pipe be served.
  void Settle() {
    // Three 2 ms waits give work queued by earlier rounds a chance to run in later ones.
    for (int i = 0; i < 3; ++i) QTest::qWait(2);
  }

  QWidget* Frame() const {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      // The frame is the first top-level widget with a direct child named "client". When there is
      // none the result is null, and each caller handles that in its own way.
      if (top->findChild<QWidget*>(QStringLiteral("client"), Qt::FindDirectChildrenOnly)) {
        return top;
      }
    }
    return nullptr;
  }
  QWidget* Client() const {
    return Frame()->findChild<QWidget*>(QStringLiteral("client"), Qt::FindDirectChildrenOnly);
  }
  QWidget* FocusWidget() const {
    QWidget* focused = Frame()->focusWidget();
    if (focused == nullptr) throw std::logic_error("nothing has the focus");
    return focused;
  }
  template <class T>
  T* Find(std::string_view name) const {
    QWidget* frame = Frame();
    // Searches all descendants by object name and takes the first one of type T. A missing frame
    // or widget throws out_of_range.
    T* found = frame != nullptr ? frame->findChild<T*>(QString::fromUtf8(name.data(),
                                                                         static_cast<qsizetype>(name.size())))
                                : nullptr;
    if (found == nullptr) throw std::out_of_range("no widget " + std::string(name));
    return found;
  }
  QAction* FindAction(std::string_view name) const {
    const QString wanted = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    // Looks only at the menu bar's own actions, matched by object name.
    for (QAction* action : Frame()->findChild<QMenuBar*>()->actions()) {
      if (action->objectName() == wanted) return action;
    }
    throw std::out_of_range("no menu item " + std::string(name));
  }

  // Runs the step for the open form first, if there is one; the form stays
  // open meanwhile (this watch fires again inside the step's waits).
  void AnswerOpenDialog() {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    // inStep_ stops the watch, which keeps firing inside the step's own waits, from serving the
    // same dialog again before the step has finished.
    if (dialog == nullptr || inStep_) return;
    if (!whileOpen_.empty()) {
      const std::function<void()> step = std::move(whileOpen_.front());
      whileOpen_.pop_front();
      inStep_ = true;
      step();
      inStep_ = false;
    }
    std::u16string text;
    // The dialog is recorded as its title, ": ", and every label's text joined with nothing
    // between.
    for (QLabel* label : dialog->findChildren<QLabel*>()) text += Utf16(label->text());
    dialogs_.push_back(Utf16(dialog->windowTitle()) + u": " + text);
    if (answers_.empty()) {
      // With no answer waiting, the dialog is closed as a user would close it by its frame.
      dialog->close();  // by its frame, as a user who does not answer
      return;
    }
    const QString caption = Caption(answers_.front());
    // The answer is consumed whether or not a button with that caption is found.
    answers_.pop_front();
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
      if (button->text() == caption) {
        QTest::mouseClick(button, Qt::LeftButton);
        return;
      }
    }
  }

  // Each memo's text as the widget took it, with the time.
  void WatchMemo(const Control& control) {
    // Runs for every control. Only a control whose name finds a QPlainTextEdit under the frame
    // gets watched.
    QWidget* frame = Frame();
    QPlainTextEdit* memo =
        frame != nullptr ? frame->findChild<QPlainTextEdit*>(QString::fromStdString(control.Name()))
                         : nullptr;
    if (memo == nullptr) return;
    const std::string name = control.Name();
    // The memo is the connection's context, so the connection ends with the widget. Each
    // textChanged appends the clock time and the memo's lines.
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [this, memo, name] {
      const QString text = memo->toPlainText();
      memoHistory_[name].push_back(
          {clock_.NowMs(), text.isEmpty() ? std::vector<std::u16string>{} : Lines(text)});
    });
  }

  // The Qt backend as the model sees it; it tells the driver of each
  // control made, so that the driver can watch what the widget shows.
  class ObservedBackend final : public Backend {
   public:
    // Forwards every call to the real backend. ControlCreated first lets the real backend make the
    // widget, so WatchMemo can find it by name.
    explicit ObservedBackend(QtDriver& driver) : driver_(driver) {}
    void Connect(EventLoopHost& host) override { Real().Connect(host); }
    void FormCreated(const Form& form) override { Real().FormCreated(form); }
    void ControlCreated(const Control& control) override {
      Real().ControlCreated(control);
      driver_.WatchMemo(control);
    }
    void ControlChanged(const Control& control, Aspect aspect) override {
      Real().ControlChanged(control, aspect);
    }
    void MenuItemChanged(const MenuItem& item, Aspect aspect) override {
      Real().MenuItemChanged(item, aspect);
    }
    void FocusChanged(const Form& form, const Control* focused) override {
      Real().FocusChanged(form, focused);
    }
    void FormShown(const Form& form) override { Real().FormShown(form); }
    void FormClosed(const Form& form) override { Real().FormClosed(form); }
    void ShowHint(const Control& control, const std::vector<std::u16string>& lines) override {
      Real().ShowHint(control, lines);
    }
    void HideHint() override { Real().HideHint(); }
    Size MeasureText(const Font& font, std::u16string_view text) override {
      return Real().MeasureText(font, text);
    }
    ModalResult ShowMessageForm(const MessageForm& form) override {
      return Real().ShowMessageForm(form);
    }
    void ShowPendingChanges() override { Real().ShowPendingChanges(); }
    void RunEventLoop() override { Real().RunEventLoop(); }

   private:
    Backend& Real() { return *driver_.backend_; }
    QtDriver& driver_;
  };

  SteadyClock clock_;
  std::unique_ptr<qt::QtBackend> backend_;
  // Declared after backend_, which Real() dereferences only when the model calls in, by which time
  // backend_ is set.
  ObservedBackend observed_{*this};
  std::map<std::string, std::vector<TimedLines>> memoHistory_;
  int deviceSignal_[2] = {-1, -1};
  QTimer dialogWatch_;
  std::deque<ModalResult> answers_;
  std::deque<std::function<void()>> whileOpen_;
  // True only while a queued step runs inside AnswerOpenDialog.
  bool inStep_ = false;
  // One entry per served dialog: "title: label texts".
  std::vector<std::u16string> dialogs_;
};

}  // namespace

// The factory makes the QApplication before the driver, since the driver's constructor reads the
// primary screen and makes widgets.
const DriverRegistration kQt{{"Qt", false, [] {
                                 MakeQtApplicationOnce();
                                 return std::make_unique<QtDriver>();
                               }}};

}  // namespace kelvo::testing
