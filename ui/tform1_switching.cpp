// EIN, AUS, alle EIN, alle AUS, the hover highlight and the RESET countdown.
#include <algorithm>

#include "device/switching.h"
#include "ui/tform1.h"
#include "ui/window_texts.h"

namespace kelvo::ui {
namespace {

constexpr int kResetCountFrom = 5;
constexpr std::uint32_t kResetFirstTickMs = 10;
constexpr std::uint32_t kResetTickMs = 1000;

}  // namespace

void TForm1::Button_EinClick(Component& sender) {
  if (io_.SelectDevice(CurrentDevice()) == 0) {
    io_.IsConnected();
    SwitchOn(io_);
  }
  io_.IsConnected();
  ListBox_OnClick(sender);
  SetFocus(Button_Aus);
}

void TForm1::Button_AusClick(Component& sender) {
  const DeviceIndex device = CurrentDevice();
  lastSwitchedOff_.reset();
  if (io_.SelectDevice(device) == 0) {
    io_.IsConnected();
    SwitchOff(io_);
    lastSwitchedOff_ = device;
  }
  io_.IsConnected();
  ListBox_OnClick(sender);
  SetFocus(Button_Ein);
}

void TForm1::Button_EinClick_alle(Component& sender) { SwitchEveryRow(sender, SwitchDirection::kOn); }

void TForm1::Button_AusClick_alle(Component& sender) {
  SwitchEveryRow(sender, SwitchDirection::kOff);
}

// Row by row, each made current first; a row whose selection fails is passed
// over. Switching on waits after every row, a failed one too, so that the
// boxes' loads never start at the same instant.
void TForm1::SwitchEveryRow(Component& sender, SwitchDirection direction) {
  const bool on = direction == SwitchDirection::kOn;
  const int rows = ListBox1.RowCount();
  for (int row = 0; row < rows; ++row) {
    ListBox1.SetCurrentRow(row);
    if (io_.SelectDevice(listedBoxes_[static_cast<std::size_t>(row)].device) == 0) {
      io_.IsConnected();
      Switch(io_, direction);
      io_.IsConnected();
      ListBox_OnClick(sender);
      SetFocus(on ? Button_Aus_alle : Button_Ein_alle);
    }
    if (on) clock_.Sleep(kSwitchOnStaggerMs);
  }
}

// Serves the group box and both its buttons: crossing from one to another
// runs leave, then enter, and the remembered row survives unchanged.
void TForm1::GroupBox6MouseEnter(Component&) {
  rememberedRow_ = ListBox1.CurrentRow();
  ListBox1.SetMultiSelect(true);
  ListBox1.SelectAll();
}

void TForm1::GroupBox6MouseLeave(Component&) {
  ListBox1.SetCurrentRow(rememberedRow_);
  ListBox1.SetMultiSelect(false);
}

void TForm1::Button_ResetClick(Component& sender) {
  Button_AusClick(sender);
  if (lastSwitchedOff_ &&
      std::find(switchedOffByReset_.begin(), switchedOffByReset_.end(), *lastSwitchedOff_) ==
          switchedOffByReset_.end()) {
    switchedOffByReset_.push_back(*lastSwitchedOff_);
  }
  resetCountdown_ = kResetCountFrom;
  TimerReset.SetIntervalMs(kResetFirstTickMs);
  TimerReset.SetEnabled(true);
}

void TForm1::TimerResetTimer(Component& sender) {
  TimerReset.SetEnabled(false);
  ButtonReset.SetText(DecimalText(resetCountdown_));
  TimerReset.SetIntervalMs(kResetTickMs);
  --resetCountdown_;
  if (resetCountdown_ != -1) {
    TimerReset.SetEnabled(true);
    return;
  }
  ButtonReset.SetText(std::u16string(kResetCaption));
  SwitchResetBoxesBackOn(sender);
}

// As EIN does it, but for the boxes RESET switched off rather than the
// current row's box, which may have changed during the count.
void TForm1::SwitchResetBoxesBackOn(Component& sender) {
  for (DeviceIndex device : switchedOffByReset_) {
    if (io_.SelectDevice(device) == 0) {
      io_.IsConnected();
      SwitchOn(io_);
    }
    io_.IsConnected();
  }
  switchedOffByReset_.clear();
  ListBox_OnClick(sender);
  SetFocus(Button_Aus);
}

}  // namespace kelvo::ui
