/*
 * Runs a modal message form as a QDialog whose geometry comes from the shared message-form layout
 * rules. Measure turns the font into dialog units, a text size and caption widths;
 * LayOutMessageForm places the icon, text and buttons; and Build creates widgets at those
 * rectangles. Keys, clicks and the frame's close all go through the model's AnswerForKey or
 * AnswerForButton. An answer ends exec, while no answer leaves the dialog open. Run returns the
 * recorded answer, or closeResult when none was set.
 */
#include "toolkit/qt/qt_message_form.h"

#include <optional>
#include <vector>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include "toolkit/message_form_keys.h"
#include "toolkit/message_form_layout.h"
#include "toolkit/qt/qt_text.h"

namespace kelvo::toolkit::qt {
namespace {

constexpr int kIconSize = 32;

int ScreenWidth() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->geometry().width() : 1024;
}

MessageFormMetrics Measure(const MessageForm& form, const QFont& font) {
  const QFontMetrics metrics(font);
  static const QString kAlphabet =
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  MessageFormMetrics m;
  // The average letter width is halved with rounding: an alphabet advance of 338 px gives 338/26 =
  // 13, then (13+1)/2 = 7 px per horizontal unit, and the vertical unit is the line height.
  m.dialogUnit = {(metrics.horizontalAdvance(kAlphabet) / 26 + 1) / 2, metrics.height()};
  // The text wraps at the model's width for this screen, and the 100000 px height lets
  // boundingRect grow downward freely.
  const QRect text = metrics.boundingRect(
      QRect(0, 0, MessageTextWrapWidth(ScreenWidth()), 100000),
      Qt::TextWordWrap | Qt::TextExpandTabs, ToDisplayText(form.text));
  m.textSize = {text.width(), text.height()};
  m.iconSize = {kIconSize, kIconSize};
  for (const MessageButton& button : form.buttons) {
    // Ampersands mark access keys and are not drawn, so they are removed before measuring.
    m.captionWidths.push_back(metrics.horizontalAdvance(ToDisplayText(button.caption).remove(u'&')));
  }
  return m;
}

class MessageDialog final : public QDialog {
 public:
  MessageDialog(const MessageForm& form, QWidget* owner, const QFont& font)
      : QDialog(owner), form_(form) {
    setWindowTitle(ToDisplayText(form.title));
    setFont(font);
    setModal(true);
    Build(LayOutMessageForm(Measure(form, font)));
  }

  ModalResult Run() {
    exec();
    return result_.value_or(form_.closeResult);
  }

 protected:
  // Enter, Esc and the access keys typed without Alt follow the model's
  // rules; Alt with an access key is the button's own shortcut, a click.
  void keyPressEvent(QKeyEvent* event) override {
    const int key = event->key();
    const QString text = event->text();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      Answer(MessageFormKey::kEnter);
    } else if (key == Qt::Key_Escape) {
      Answer(MessageFormKey::kEscape);
    } else if (text.size() != 1 || !Answer(MessageFormKey::kCharacter, text[0].unicode())) {
      QDialog::keyPressEvent(event);
    }
  }
  // QDialog calls reject for Esc, so routing it here keeps the model's Escape rule in charge
  // instead of closing outright.
  void reject() override { Answer(MessageFormKey::kEscape); }
  void closeEvent(QCloseEvent* event) override {
    // Accepting lets the frame's close go through, which ends exec; if the model gives no answer
    // for kClose, Run falls back to closeResult.
    event->accept();
    Answer(MessageFormKey::kClose);
  }

 private:
  void Build(const MessageFormLayout& layout) {
    setFixedSize(layout.client.width, layout.client.height);
    auto* icon = new QLabel(this);
    const auto kind = form_.type == DialogType::kConfirmation ? QStyle::SP_MessageBoxQuestion
                                                              : QStyle::SP_MessageBoxInformation;
    icon->setPixmap(style()->standardIcon(kind).pixmap(kIconSize, kIconSize));
    icon->setGeometry(layout.icon.left, layout.icon.top, layout.icon.width, layout.icon.height);
    auto* text = new QLabel(ToDisplayText(form_.text), this);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setGeometry(layout.text.left, layout.text.top, layout.text.width, layout.text.height);
    const std::optional<std::size_t> focused = InitiallyFocusedButton(form_);
    for (std::size_t i = 0; i < form_.buttons.size(); ++i) {
      const MessageButton& model = form_.buttons[i];
      auto* button = new QPushButton(ToDisplayText(model.caption), this);
      const Rect& place = layout.buttons[i];
      button->setGeometry(place.left, place.top, place.width, place.height);
      // Enter is the model's (keyPressEvent), not the buttons'.
      button->setAutoDefault(false);
      // Since Enter is handled in keyPressEvent and never reaches the buttons, the default flag
      // here mainly marks the button visually.
      button->setDefault(model.isDefault);
      if (focused == i) button->setFocus();
      connect(button, &QPushButton::clicked, this, [this, i] { Finish(AnswerForButton(form_, i)); });
      buttons_.push_back(button);
    }
  }

  std::optional<std::size_t> FocusedButton() const {
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
      if (buttons_[i]->hasFocus()) return i;
    }
    return std::nullopt;
  }

  // False when the key means nothing to the form.
  bool Answer(MessageFormKey key, char16_t character = 0) {
    const std::optional<ModalResult> answer = AnswerForKey(form_, key, FocusedButton(), character);
    Finish(answer);
    return answer.has_value();
  }

  void Finish(std::optional<ModalResult> result) {
    // A key the model ignores yields no answer and leaves the dialog open.
    if (!result) return;
    result_ = result;
    done(0);
  }

  const MessageForm& form_;
  std::vector<QPushButton*> buttons_;  // owned by the dialog
  std::optional<ModalResult> result_;
};

void Centre(QDialog& dialog, const MessageForm& form, QWidget* owner) {
  QRect area;
  // The owner's frame is the area unless the form asks for the screen or there is no owner; an
  // empty area leaves Qt's own placement.
  if (!form.centredOnScreen && owner != nullptr) {
    area = owner->frameGeometry();
  } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    area = screen->geometry();
  }
  if (area.isEmpty()) return;
  const Point place = CentredIn({area.x(), area.y(), area.width(), area.height()},
                                {dialog.width(), dialog.height()});
  dialog.move(place.x, place.y);
}

}  // namespace

ModalResult RunQtMessageForm(const MessageForm& form, QWidget* owner, const QFont& font) {
  MessageDialog dialog(form, owner, font);
  Centre(dialog, form, owner);
  return dialog.Run();
}

}  // namespace kelvo::toolkit::qt
