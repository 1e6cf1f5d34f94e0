#pragma once
// A list box (LISTBOX with LBS_NOTIFY). The system fixes single or multiple
// selection when the window is made, so a change of the model's selection
// mode makes a new window, filled with the rows, the current row, the
// selection and the scroll position of the old one. Picking a row and the
// arrow keys go to the model, which decides what becomes current and
// selected. A scan clears the list and adds its rows one by one; the
// window follows once the model is done, in one go.
#include <string>
#include <vector>

#include "toolkit/list_box.h"
#include "toolkit/win32/native_control.h"

namespace kelvo::toolkit::win32 {

class NativeListBox final : public NativeControl {
 public:
  NativeListBox(const ListBox& model, ControlSite& site)
      : NativeControl(model, site), list_(model) {}

  void Apply(Aspect aspect) override;
  void ShowPendingChanges() override;

 protected:
  WindowKind Kind() const override;
  void Fill() override;
  std::optional<LRESULT> OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  bool ShowsMultipleSelection() const;
  void ShowRows();
  void ShowSelection();
  void ShowCurrentRow();
  std::optional<LRESULT> PickRowAt(LPARAM position);
  // How far a key moves the current row; 0 for keys that do not move it.
  int StepFor(WPARAM key) const;

  const ListBox& list_;
  // The rows the window shows, so that added rows are only appended.
  std::vector<std::u16string> shown_;
  bool pending_ = false;
};

}  // namespace kelvo::toolkit::win32
