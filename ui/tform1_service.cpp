// The alias group, SET Alias, the status-bar double-click and "Config".
#include "device/alias_record.h"
#include "ui/tform1.h"
#include "ui/window_texts.h"

namespace kelvo::ui {
namespace {

// Long enough for the user to read the line before the rescan clears it.
constexpr std::uint32_t kAfterInvalidationMs = 2000;
constexpr std::uint32_t kAfterConfigurationMs = 30;

// The chip configuration a box needs: pins 3 and 4 outputs, 19200 baud,
// both LED pins plain GPIOs, no flow control, USB config on, no suspend
// pin, inverted UART.
constexpr std::uint8_t kIoMap = 0xE7;
constexpr std::int32_t kBaudRate = 19200;
constexpr std::int32_t kRxLedMode = 0;
constexpr std::int32_t kTxLedMode = 0;
constexpr bool kFlow = false;
constexpr bool kUload = true;
constexpr bool kSspnd = false;
constexpr bool kInvert = true;
constexpr std::uint8_t kConfigureSucceeded = 1;

}  // namespace

void TForm1::AliasNamen1Click(Component&) {
  if (ListBox1.CurrentRow() == -1) {
    GroupBox_Alias.SetVisible(false);
    return;
  }
  GroupBox_Alias.SetVisible(!GroupBox_Alias.Visible());
  if (GroupBox_Alias.Visible()) SetFocus(Edit_Alias);
}

// An alias that a box cannot hold is not written at all (it would be stored
// as another one): an information box says so, and the scan follows as
// after every SET Alias. A log line would be gone with that scan.
void TForm1::Button_SetAliasClick(Component& sender) {
  if (const auto unstorable = FirstUnstorableCharacter(Edit_Alias.Text())) {
    App().MessageDlg(AliasNotStorableText(unstorable->text, unstorable->codePoint),
                     toolkit::DialogType::kInformation, toolkit::DialogButtons::kOk);
  } else if (io_.SelectDevice(CurrentDevice()) == 0) {
    io_.IsConnected();
    const std::int32_t result = WriteAliasRecord(io_, Edit_Alias.Text());
    Memo1.AppendLine(result == 0 ? std::u16string(kAliasWrittenLine) : AliasWriteFailedLine(result));
  }
  Button_HIDInitClick(sender);
}

void TForm1::Edit_AliasKeyPress(Component& sender, char16_t& key) {
  if (key == toolkit::kKeyEnter) Button_SetAliasClick(sender);
}

void TForm1::StatusBar1DblClick(Component& sender, toolkit::ShiftState shift) {
  if (shift.shift) {
    if (io_.SelectDevice(CurrentDevice()) == 0) {
      io_.IsConnected();
      const bool invalidated = InvalidateAliasRecord(io_) == 0;
      Memo1.AppendLine(std::u16string(invalidated ? kAliasInvalidatedLine
                                                  : kAliasInvalidationFailedLine));
    }
    clock_.Sleep(kAfterInvalidationMs);
    Button_HIDInitClick(sender);
  } else {
    Config1.SetVisible(!Config1.Visible());
    GroupBox_Alias.SetVisible(!GroupBox_Alias.Visible());
  }
  if (Config1.Visible() && GroupBox_Alias.Visible()) SetFocus(Edit_Alias);
}

// The row is taken when the question is asked: a device change while it
// is open rescans the list, and Yes must still mean the box the user chose.
void TForm1::Config1Click(Component& sender) {
  const int row = ListBox1.CurrentRow();
  if (row == -1) return;
  const std::u16string rowText = ListBox1.Rows()[static_cast<std::size_t>(row)];
  const DeviceIndex device = listedBoxes_[static_cast<std::size_t>(row)].device;
  const toolkit::ModalResult answer =
      App().MessageDlg(std::u16string(kConfigurationQuestion), toolkit::DialogType::kConfirmation,
                       toolkit::DialogButtons::kYesNo);
  if (answer == toolkit::ModalResult::kYes) {
    const std::int32_t selected = io_.SelectDevice(device);
    if (selected != 0) {
      Memo1.AppendLine(ConfigurationSelectFailedLine(selected));
    } else {
      io_.IsConnected();
      const bool configured = io_.ConfigureMCP2200(kIoMap, kBaudRate, kRxLedMode, kTxLedMode,
                                                   kFlow, kUload, kSspnd,
                                                   kInvert) == kConfigureSucceeded;
      Memo1.AppendLine(configured ? ConfigurationDoneLine(rowText)
                                  : std::u16string(kConfigurationFailedLine));
    }
  }
  clock_.Sleep(kAfterConfigurationMs);
  Button_HIDInitClick(sender);
}

}  // namespace kelvo::ui
