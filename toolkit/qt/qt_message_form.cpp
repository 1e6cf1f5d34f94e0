#include "toolkit/qt/qt_message_form.h"

#include <optional>
#include <vector>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include "toolkit/message_form_layout.h"
#include "toolkit/qt/qt_text.h"

namespace kelvo::toolkit::qt {
namespace {

constexpr int kIconSize = 32;

int ScreenWidth() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->geometry().width() : 1024;
}

win32::MessageFormMetrics Measure(const MessageForm& form, const QFont& font) {
  const QFontMetrics metrics(font);
  static const QString kAlphabet =
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  win32::MessageFormMetrics m;
  m.dialogUnit = {(metrics.horizontalAdvance(kAlphabet) / 26 + 1) / 2, metrics.height()};
  const QRect text = metrics.boundingRect(
      QRect(0, 0, win32::MessageTextWrapWidth(ScreenWidth()), 100000),
      Qt::TextWordWrap | Qt::TextExpandTabs, ToDisplayText(form.text));
  m.textSize = {text.width(), text.height()};
  m.iconSize = {kIconSize, kIconSize};
  for (const MessageButton& button : form.buttons) {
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
    Build(win32::LayOutMessageForm(Measure(form, font)));
  }

  ModalResult Run() {
    exec();
    return result_.value_or(form_.closeResult);
  }

 protected:
  void reject() override {
    if (const MessageButton* cancel = CancelButton(form_)) Finish(cancel->result);
  }
  void closeEvent(QCloseEvent* event) override {
    event->accept();
    Finish(form_.closeResult);
  }

 private:
  void Build(const win32::MessageFormLayout& layout) {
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
    const MessageButton* byDefault = DefaultButton(form_);
    for (std::size_t i = 0; i < form_.buttons.size(); ++i) {
      const MessageButton& model = form_.buttons[i];
      auto* button = new QPushButton(ToDisplayText(model.caption), this);
      const Rect& place = layout.buttons[i];
      button->setGeometry(place.left, place.top, place.width, place.height);
      button->setAutoDefault(true);
      if (&model == byDefault) {
        button->setDefault(true);
        button->setFocus();
      }
      const ModalResult result = model.result;
      connect(button, &QPushButton::clicked, this, [this, result] { Finish(result); });
    }
  }

  void Finish(ModalResult result) {
    result_ = result;
    done(0);
  }

  const MessageForm& form_;
  std::optional<ModalResult> result_;
};

void Centre(QDialog& dialog, const MessageForm& form, QWidget* owner) {
  QRect area;
  if (!form.centredOnScreen && owner != nullptr) {
    area = owner->frameGeometry();
  } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    area = screen->geometry();
  }
  if (area.isEmpty()) return;
  dialog.move(area.center() - QPoint(dialog.width() / 2, dialog.height() / 2));
}

}  // namespace

ModalResult RunQtMessageForm(const MessageForm& form, QWidget* owner, const QFont& font) {
  MessageDialog dialog(form, owner, font);
  Centre(dialog, form, owner);
  return dialog.Run();
}

}  // namespace kelvo::toolkit::qt
