// The yardstick for the window's start: the main window as any plain Qt
// Widgets program would build it, with no toolkit model and no access
// library. The same controls (the same Qt classes the window's backend
// uses), geometry, fonts, captions and hints; the list holds the 8 rows and
// the log the lines that the first scan of the benchmark's 8 boxes
// (Box0..Box7, all off) writes. Closed by its frame.
#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QWidget>

#include <utility>

namespace {

// Chooses the Qt class Make builds, and two cases in main: labels are resized to their text, and
// edits take their object name as accessible name.
enum class Kind { kGroupBox, kButton, kLabel, kList, kEdit, kMemo, kStatusBar };
// Read by FontOf: both form faces use FormFont, bold or not, and kSystem uses the application's
// default font.
enum class Face { kForm, kFormBold, kSystem };

// One row of the design table. main creates the rows in array order and looks up each parent by
// name among the widgets made so far, so a parent must come before its children.
struct Control {
  const char* name;
  Kind kind;
  const char* parent;  // "" for the window's client area
  // Relative to the parent widget; for top rows this is the client area below the menu bar.
  QRect bounds;
  const char* text;
  const char* hint;
  // Defaults: the regular form font, and shown; GroupBox_Alias is the only row hidden.
  Face face = Face::kForm;
  bool visible = true;
};

// Shared as the tooltip of both GroupBox7 and GroupBox3.
const char* const kStatusHint =
    "zeigt den aktuellen Schaltzustand der in der Alias-Namensliste markierten Kelvo-USB";

// The design of the main window, in its creation order.
const Control kControls[] = {
    {"StatusBar1", Kind::kStatusBar, "", {0, 705, 433, 19}, "",
     "* Doppelklick öffnet das Alias-Edit-Fenster\n"
     "* SHIFT + Doppelklick löscht den Aliasnamen der angeschlossenen Kelvo-Box",
     Face::kSystem},
    {"GroupBox5", Kind::kGroupBox, "", {8, 8, 417, 497}, "Human Interface Device (HID)", "",
     Face::kFormBold},
    {"GroupBox1", Kind::kGroupBox, "GroupBox5", {16, 29, 202, 460}, "erkannte KL-USB", ""},
    {"ListBox1", Kind::kList, "GroupBox1", {2, 16, 198, 442}, "",
     "alle im System angeschlossenene Kelvo-USB sind hier aufgelistet\n"
     "alle Aktionen wirken nur auf die in dieser Alias-Namensliste markierten Kelvo-USB"},
    {"GroupBox7", Kind::kGroupBox, "GroupBox5", {230, 29, 169, 350}, "Befehle für ausgewählte ...",
     kStatusHint},
    {"GroupBox3", Kind::kGroupBox, "GroupBox7", {5, 20, 160, 44}, "Status", kStatusHint},
    {"Label_Status", Kind::kLabel, "GroupBox3", {74, 20, 18, 14}, "OFF", ""},
    {"GroupBox2", Kind::kGroupBox, "GroupBox7", {5, 72, 160, 170}, "Befehle", ""},
    {"Button_HIDInit", Kind::kButton, "GroupBox2", {20, 20, 122, 31}, "HID-Init",
     "sucht nach allen angeschlossenen \"Kelvo-USB\""},
    {"Button_Ein", Kind::kButton, "GroupBox2", {20, 57, 122, 31}, "EIN",
     "schaltet die in der Alias-Namensliste markierte Kelvo-USB ein"},
    {"Button_Aus", Kind::kButton, "GroupBox2", {20, 94, 122, 31}, "AUS",
     "schaltet die in der Alias-Namensliste markierte Kelvo-USB aus"},
    {"ButtonReset", Kind::kButton, "GroupBox2", {20, 131, 122, 31}, "RESET",
     "schaltet die in der Alias-Namensliste markierte Kelvo-USB aus und nach 5 Sekunden wieder ein "
     "(also ein Hardware-Reset)"},
    {"GroupBox_Alias", Kind::kGroupBox, "GroupBox7", {5, 248, 160, 95}, "Alias ändern", "",
     Face::kForm, false},
    {"Edit_Alias", Kind::kEdit, "GroupBox_Alias", {9, 25, 142, 22}, "Box0",
     "* Aliasname / max. 20 Zeichen / case sensitiv\n"
     "* Leerzeichen = letzten Alias (nur Ziffern) hochzählen und einfügen"},
    {"Button_SetAlias", Kind::kButton, "GroupBox_Alias", {20, 53, 122, 31}, "SET Alias",
     "schreibt den eingestellten Aliasnamen in den Speicher des USB-Chips"},
    {"GroupBox6", Kind::kGroupBox, "GroupBox5", {230, 395, 169, 94}, "Befehle für alle KL-USB", ""},
    {"Button_Ein_alle", Kind::kButton, "GroupBox6", {20, 20, 122, 31}, "alle EIN",
     "schaltet alle Kelvo-USB in der Alias-Namensliste ein"},
    {"Button_Aus_alle", Kind::kButton, "GroupBox6", {20, 57, 122, 31}, "alle AUS",
     "schaltet alle Kelvo-USB in der Alias-Namensliste aus"},
    {"GroupBox4", Kind::kGroupBox, "", {8, 511, 417, 190}, "Messages", ""},
    {"Memo1", Kind::kMemo, "GroupBox4", {2, 16, 413, 172}, "", "Protokollmeldungen"},
};

// Sets both the list's row count and the number of per-box lines in the log.
constexpr int kBoxes = 8;

// The window's font, Tahoma where it is installed or wine brings it.
QFont FormFont(bool bold) {
  const QString tahoma = QStringLiteral("Tahoma");
  // Computed once per process, on the first call, and reused afterwards. If Tahoma is unknown, the
  // file is registered when present and the check is repeated; failing that, the system's general
  // font family is used.
  static const QString family = [&] {
    if (QFontDatabase::hasFamily(tahoma)) return tahoma;
    // Wine's regular face alone, as the window loads it (Qt emboldens it).
    const QString wineTahoma = QStringLiteral("/usr/share/wine/fonts/tahoma.ttf");
    if (QFile::exists(wineTahoma)) QFontDatabase::addApplicationFont(wineTahoma);
    return QFontDatabase::hasFamily(tahoma) ? tahoma
                                            : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
  }();
  QFont font(family);
  // A fixed pixel size, not a point size, so text height does not follow the screen's DPI.
  font.setPixelSize(12);
  font.setBold(bold);
  return font;
}

QFont FontOf(Face face) {
  if (face == Face::kSystem) return QApplication::font();
  return FormFont(face == Face::kFormBold);
}

// Sorting stays off so rows keep Box0..Box7 order. Both %1 placeholders take the same number, so
// box 3 gives "Port 3: Box3"; each row is 14 px high, and row 0 starts selected.
void FillList(QListWidget* list) {
  list->setSortingEnabled(false);
  list->setUniformItemSizes(true);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  for (int box = 0; box < kBoxes; ++box) {
    auto* item = new QListWidgetItem(QStringLiteral("Port %1: Box%1").arg(box), list);
    item->setSizeHint(QSize(0, 14));
  }
  list->setCurrentRow(0);
}

// Example: for box 5 the loop writes "* auf Port 5: KL-USB mit Alias-Name = Box5"; the vertical
// scroll bar is always shown.
void FillLog(QPlainTextEdit* memo) {
  memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo->appendPlainText(QStringLiteral("-----------------------------------"));
  memo->appendPlainText(QStringLiteral("%1 Kelvo-USB Type-C gefunden").arg(kBoxes));
  for (int box = 0; box < kBoxes; ++box) {
    memo->appendPlainText(QStringLiteral("* auf Port %1: KL-USB mit Alias-Name = Box%1").arg(box));
  }
  memo->appendPlainText(QStringLiteral("selektiertes USB-Device 0: aktueller Status: OFF"));
}

// The two sunken panels are plain children at fixed positions, not added to the bar's layout. The
// first is at x 0, 98 px wide, showing V2.4; the second is at x 100, 198 px wide and empty. Since
// left advances by the full width, 2 px separate the panels.
void FillStatusBar(QStatusBar* bar) {
  bar->setSizeGripEnabled(false);
  int left = 0;
  for (const auto& [text, width] : {std::pair{"V2.4", 100}, std::pair{"", 200}}) {
    auto* panel = new QLabel(QString::fromUtf8(text), bar);
    panel->setTextFormat(Qt::PlainText);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setContentsMargins(2, 0, 2, 0);
    panel->setFont(bar->font());
    panel->setGeometry(left, 1, width - 2, 17);
    left += width;
  }
}

// Creates the widget for one row under parent; the caption is decoded from UTF-8.
QWidget* Make(const Control& control, QWidget* parent) {
  const QString text = QString::fromUtf8(control.text);
  switch (control.kind) {
    case Kind::kGroupBox:
      return new QGroupBox(text, parent);
    case Kind::kButton: {
      auto* button = new QPushButton(text, parent);
      // Keeps the button from becoming the dialog default when it gets focus.
      button->setAutoDefault(false);
      return button;
    }
    case Kind::kLabel: {
      auto* label = new QLabel(text, parent);
      label->setTextFormat(Qt::PlainText);
      label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
      return label;
    }
    case Kind::kList: {
      auto* list = new QListWidget(parent);
      FillList(list);
      return list;
    }
    case Kind::kEdit: {
      auto* edit = new QLineEdit(text, parent);
      // Limits the edit to 20 characters, the limit its hint names.
      edit->setMaxLength(20);
      return edit;
    }
    case Kind::kMemo: {
      auto* memo = new QPlainTextEdit(parent);
      FillLog(memo);
      return memo;
    }
    case Kind::kStatusBar: {
      auto* bar = new QStatusBar(parent);
      FillStatusBar(bar);
      return bar;
    }
  }
  return nullptr;
}

// A non-native menu bar is drawn inside the window on every platform. All four actions exist, but
// Config is hidden.
void AddMenu(QMenuBar* menu) {
  menu->setNativeMenuBar(false);
  menu->setAccessibleName(QStringLiteral("MainMenu1"));
  for (const char* caption : {"Help", "Alias-Namen", "Config", "Exit"}) {
    QAction* action = menu->addAction(QString::fromUtf8(caption));
    action->setVisible(QByteArray(caption) != "Config");
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("KelvoUSB-C"));
  window.setAccessibleName(QStringLiteral("KelvoUSB-C"));
  window.setFont(FormFont(false));
  auto* menu = new QMenuBar(&window);
  AddMenu(menu);
  auto* client = new QWidget(&window);
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // Through setMenuBar the menu sits above the client widget, so the design's coordinates start
  // below it.
  layout->setMenuBar(menu);
  layout->addWidget(client, 1);

  // Maps object names to their widgets, for finding parents later in the loop.
  QMap<QString, QWidget*> made;
  for (const Control& control : kControls) {
    QWidget* parent = *control.parent != '\0' ? made.value(QString::fromUtf8(control.parent)) : client;
    QWidget* widget = Make(control, parent);
    widget->setFocusPolicy(Qt::NoFocus);
    widget->setFont(FontOf(control.face));
    widget->setObjectName(QString::fromUtf8(control.name));
    // Uses the caption as accessible name unless the caption is empty or the control is the edit.
    // So Button_Ein is named "EIN", while ListBox1 and Edit_Alias keep their object names.
    widget->setAccessibleName(*control.text != '\0' && control.kind != Kind::kEdit
                                  ? QString::fromUtf8(control.text)
                                  : QString::fromUtf8(control.name));
    widget->setToolTip(QString::fromUtf8(control.hint));
    // Lets the widgets receive mouse-move events with no button pressed.
    widget->setMouseTracking(true);
    widget->setGeometry(control.bounds);
    // A label fits its text, from where the design puts it.
    if (control.kind == Kind::kLabel) widget->resize(widget->fontMetrics().size(0, widget->property("text").toString()));
    widget->setVisible(control.visible);
    made.insert(QString::fromUtf8(control.name), widget);
  }
  // The client area is 724 px high (the status bar ends at 705 + 19), and the menu bar's own
  // height is added on top.
  window.resize(433, 724 + menu->sizeHint().height());
  window.show();
  made.value(QStringLiteral("ListBox1"))->setFocus(Qt::OtherFocusReason);
  return app.exec();
}
