/*
 * Builds the main window from its design and ties each control's events to the matching TForm1
 * method. The scan, switching and service handlers themselves live in the other tform1 files. The
 * constructor looks every control, menu item and timer up by its design name, binds the handlers
 * and only then lets creation run, which scans the boxes at once. CurrentDevice turns the list's
 * current row into the device index that the switch and alias handlers select.
 */
#include "ui/tform1.h"

#include "ui/help_text.h"
#include "ui/main_form_design.h"
#include "ui/window_texts.h"

namespace kelvo::ui {
namespace {

// 100 000 ms, i.e. 100 s, set once the first scan is done.
constexpr std::uint32_t kHintHidePauseMs = 100000;

}  // namespace

// The reference members are initialised in the order the header declares them. Each Get looks its
// control up in the Form base, which has already been built from MainFormDesign.
TForm1::TForm1(toolkit::Application& app, SimpleIo& io, std::u16string versionText)
    : toolkit::Form(app, MainFormDesign()),
      StatusBar1(Get<toolkit::StatusBar>("StatusBar1")),
      GroupBox5(Get<toolkit::GroupBox>("GroupBox5")),
      GroupBox1(Get<toolkit::GroupBox>("GroupBox1")),
      ListBox1(Get<toolkit::ListBox>("ListBox1")),
      GroupBox7(Get<toolkit::GroupBox>("GroupBox7")),
      GroupBox3(Get<toolkit::GroupBox>("GroupBox3")),
      Label_Status(Get<toolkit::Label>("Label_Status")),
      GroupBox2(Get<toolkit::GroupBox>("GroupBox2")),
      Button_HIDInit(Get<toolkit::Button>("Button_HIDInit")),
      Button_Ein(Get<toolkit::Button>("Button_Ein")),
      Button_Aus(Get<toolkit::Button>("Button_Aus")),
      ButtonReset(Get<toolkit::Button>("ButtonReset")),
      GroupBox_Alias(Get<toolkit::GroupBox>("GroupBox_Alias")),
      Edit_Alias(Get<toolkit::Edit>("Edit_Alias")),
      Button_SetAlias(Get<toolkit::Button>("Button_SetAlias")),
      GroupBox6(Get<toolkit::GroupBox>("GroupBox6")),
      Button_Ein_alle(Get<toolkit::Button>("Button_Ein_alle")),
      Button_Aus_alle(Get<toolkit::Button>("Button_Aus_alle")),
      GroupBox4(Get<toolkit::GroupBox>("GroupBox4")),
      Memo1(Get<toolkit::Memo>("Memo1")),
      Help1(GetMenuItem("Help1")),
      AliasNamen1(GetMenuItem("AliasNamen1")),
      Config1(GetMenuItem("Config1")),
      exit1(GetMenuItem("exit1")),
      TimerReset(GetTimer("TimerReset")),
      app_(app),
      io_(io),
      clock_(app.GetClock()),
      versionText_(std::move(versionText)) {
  // Bound before Created, so onCreate already points at FormCreate when creation is signalled;
  // bound later, the first scan would not run.
  BindHandlers();
  Created();
}

void TForm1::BindHandlers() {
  using namespace std::placeholders;
  onCreate = std::bind(&TForm1::FormCreate, this, _1);
  onClose = std::bind(&TForm1::FormClose, this, _1);
  onDeviceChange = std::bind(&TForm1::WMDeviceChange, this, _1);
  Button_HIDInit.onClick = std::bind(&TForm1::Button_HIDInitClick, this, _1);
  ListBox1.onClick = std::bind(&TForm1::ListBox_OnClick, this, _1);
  Button_Ein.onClick = std::bind(&TForm1::Button_EinClick, this, _1);
  Button_Aus.onClick = std::bind(&TForm1::Button_AusClick, this, _1);
  ButtonReset.onClick = std::bind(&TForm1::Button_ResetClick, this, _1);
  TimerReset.onTimer = std::bind(&TForm1::TimerResetTimer, this, _1);
  Button_Ein_alle.onClick = std::bind(&TForm1::Button_EinClick_alle, this, _1);
  Button_Aus_alle.onClick = std::bind(&TForm1::Button_AusClick_alle, this, _1);
  // The group box and its two buttons share one enter/leave pair, so the all-rows highlight is the
  // same wherever the pointer is in that area.
  for (toolkit::Control* hover : {static_cast<toolkit::Control*>(&GroupBox6),
                                  static_cast<toolkit::Control*>(&Button_Ein_alle),
                                  static_cast<toolkit::Control*>(&Button_Aus_alle)}) {
    hover->onMouseEnter = std::bind(&TForm1::GroupBox6MouseEnter, this, _1);
    hover->onMouseLeave = std::bind(&TForm1::GroupBox6MouseLeave, this, _1);
  }
  Button_SetAlias.onClick = std::bind(&TForm1::Button_SetAliasClick, this, _1);
  Edit_Alias.onKeyPress = std::bind(&TForm1::Edit_AliasKeyPress, this, _1, _2);
  StatusBar1.onDoubleClick = std::bind(&TForm1::StatusBar1DblClick, this, _1, _2);
  AliasNamen1.onClick = std::bind(&TForm1::AliasNamen1Click, this, _1);
  Config1.onClick = std::bind(&TForm1::Config1Click, this, _1);
  Help1.onClick = std::bind(&TForm1::Help1Click, this, _1);
  exit1.onClick = std::bind(&TForm1::Exit1Click, this, _1);
}

// Window mode only: the command-line mode never creates this window.
void TForm1::FormCreate(Component& sender) {
  App().SetShowHint(true);
  // Panel 0 of the status bar, 100 px wide in the design, shows the version. The scan then fills
  // the list and, when a row exists, selects it and shows its state.
  StatusBar1.SetPanelText(0, versionText_);
  Button_HIDInitClick(sender);
  App().SetHintHidePauseMs(kHintHidePauseMs);
  // These two replace the design's hints: the status bar has none in the design, and Edit_Alias's
  // design hint is overwritten.
  StatusBar1.SetHint(std::u16string(kStatusBarHint));
  Edit_Alias.SetHint(std::u16string(kAliasFieldHint));
}

// Closing asks nothing and switches nothing: the boxes keep their state.
void TForm1::FormClose(Component&) {}

void TForm1::Exit1Click(Component&) { Close(); }

void TForm1::Help1Click(Component&) {
  App().MessageDlg(std::u16string(HelpText()), toolkit::DialogType::kInformation,
                   toolkit::DialogButtons::kOk);
}

DeviceIndex TForm1::CurrentDevice() const {
  const int row = ListBox1.CurrentRow();
  // Row -1, or a row past the list, gives -1. With three listed boxes, rows 0 to 2 map to their
  // devices and row 3 gives -1.
  if (row < 0 || row >= static_cast<int>(listedBoxes_.size())) return -1;
  return listedBoxes_[static_cast<std::size_t>(row)].device;
}

}  // namespace kelvo::ui
