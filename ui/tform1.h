#pragma once
// The main window: the device list with its scan, the switch commands with
// the reset countdown, the alias and chip service functions, the help box
// and the message log. Its methods are the handlers of its controls, and
// they call one another by name.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "device/simple_io.h"
#include "device/switching.h"
#include "base/clock.h"
#include "toolkit/application.h"
#include "toolkit/controls.h"
#include "toolkit/form.h"
#include "toolkit/list_box.h"
#include "toolkit/text_controls.h"
#include "ui/listed_box.h"

namespace kelvo::ui {

using toolkit::Component;

class TForm1 final : public toolkit::Form {
 public:
  // Builds the window from its design, binds the handlers and runs
  // FormCreate (window mode: hints, version text, first scan). The
  // handlers' blocking waits run on the application's clock, which paints
  // the window before each wait.
  TForm1(toolkit::Application& app, SimpleIo& io, std::u16string versionText);

  // Creation and closing.
  void FormCreate(Component& sender);
  void FormClose(Component& sender);
  void Exit1Click(Component& sender);

  // Device list and message log.
  void WMDeviceChange(toolkit::DeviceChangeKind kind);
  void Button_HIDInitClick(Component& sender);
  void ListBox_OnClick(Component& sender);

  // Switch commands.
  void Button_EinClick(Component& sender);
  void Button_AusClick(Component& sender);
  void Button_ResetClick(Component& sender);
  void TimerResetTimer(Component& sender);
  void Button_EinClick_alle(Component& sender);
  void Button_AusClick_alle(Component& sender);
  void GroupBox6MouseEnter(Component& sender);
  void GroupBox6MouseLeave(Component& sender);

  // Alias and chip service functions.
  void AliasNamen1Click(Component& sender);
  void Button_SetAliasClick(Component& sender);
  void Edit_AliasKeyPress(Component& sender, char16_t& key);
  void StatusBar1DblClick(Component& sender, toolkit::ShiftState shift);
  void Config1Click(Component& sender);

  // Help.
  void Help1Click(Component& sender);

  // Controls, menu items and timer of the design.
  toolkit::StatusBar& StatusBar1;
  toolkit::GroupBox& GroupBox5;
  toolkit::GroupBox& GroupBox1;
  toolkit::ListBox& ListBox1;
  toolkit::GroupBox& GroupBox7;
  toolkit::GroupBox& GroupBox3;
  toolkit::Label& Label_Status;
  toolkit::GroupBox& GroupBox2;
  toolkit::Button& Button_HIDInit;
  toolkit::Button& Button_Ein;
  toolkit::Button& Button_Aus;
  toolkit::Button& ButtonReset;
  toolkit::GroupBox& GroupBox_Alias;
  toolkit::Edit& Edit_Alias;
  toolkit::Button& Button_SetAlias;
  toolkit::GroupBox& GroupBox6;
  toolkit::Button& Button_Ein_alle;
  toolkit::Button& Button_Aus_alle;
  toolkit::GroupBox& GroupBox4;
  toolkit::Memo& Memo1;
  toolkit::MenuItem& Help1;
  toolkit::MenuItem& AliasNamen1;
  toolkit::MenuItem& Config1;
  toolkit::MenuItem& exit1;
  toolkit::Timer& TimerReset;

 private:
  void BindHandlers();
  // The device index of the current row; -1 when no row is current.
  DeviceIndex CurrentDevice() const;
  // alle EIN / alle AUS.
  void SwitchEveryRow(Component& sender, SwitchDirection direction);
  // The end of the countdown: the boxes RESET switched off come back on,
  // in the order they went off.
  void SwitchResetBoxesBackOn(Component& sender);

  // The application's hint settings and message forms.
  toolkit::Application& App() const { return app_; }

  toolkit::Application& app_;
  SimpleIo& io_;
  Clock& clock_;
  std::u16string versionText_;
  std::vector<ListedBox> listedBoxes_;  // one per row, in row order
  int resetCountdown_ = 0;
  int rememberedRow_ = -1;
  // Set by every AUS: the box it switched off, none when the selection failed.
  std::optional<DeviceIndex> lastSwitchedOff_;
  std::vector<DeviceIndex> switchedOffByReset_;
};

}  // namespace kelvo::ui
