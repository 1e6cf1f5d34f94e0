// The device scan, the row selection and the device-change notification.
#include "device/alias_record.h"
#include "device/box_walk.h"
#include "device/switching.h"
#include "ui/tform1.h"
#include "ui/window_texts.h"

namespace kelvo::ui {

// The system's default handling has run already (the backend's part).
void TForm1::WMDeviceChange(toolkit::DeviceChangeKind kind) {
  if (kind == toolkit::DeviceChangeKind::kArrived || kind == toolkit::DeviceChangeKind::kRemoved) {
    Button_HIDInitClick(*this);
  }
}

void TForm1::Button_HIDInitClick(Component& sender) {
  const std::int32_t count = EnumerateBoxes(io_);
  Memo1.Clear();
  Memo1.AppendLine(std::u16string(kScanSeparator));
  Memo1.AppendLine(ScanCountLine(count));
  ListBox1.Clear();
  listedBoxes_.clear();
  VisitBoxes(io_, count, [&](DeviceIndex device, bool selected) {
    if (!selected) return WalkStep::kNext;
    const AliasReadResult record = ReadAliasRecord(io_);
    listedBoxes_.push_back({device, record.valid, record.alias});
    ListBox1.AddRow(DeviceRowText(device, record.valid, record.alias));
    Memo1.AppendLine(ScanBoxLine(device, record.valid, record.alias));
    return WalkStep::kNext;
  });
  if (count > 0) ListBox1.SetCurrentRow(0);
  if (ListBox1.CurrentRow() != -1) ListBox_OnClick(sender);
}

void TForm1::ListBox_OnClick(Component&) {
  const int row = ListBox1.CurrentRow();
  if (row == -1) return;
  const ListedBox& box = listedBoxes_[static_cast<std::size_t>(row)];
  // The alias alone, so that SET Alias rewrites what the box holds; never
  // the invalid marker text, which would otherwise end up in a box.
  Edit_Alias.SetText(box.aliasValid ? box.alias : u"");
  const std::int32_t selected = io_.SelectDevice(box.device);
  if (selected != 0) {
    Memo1.AppendLine(SelectionFailedLine(selected));
  } else {
    const std::int32_t selectedDevice = io_.GetSelectedDevice();
    io_.IsConnected();
    const std::u16string state = SwitchStateText(io_);
    Label_Status.SetText(state);
    Memo1.AppendLine(SelectedStateLine(selectedDevice, state));
  }
  io_.IsConnected();
}

}  // namespace kelvo::ui
