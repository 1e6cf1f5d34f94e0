#pragma once
// A list of text rows. The current row (-1 for none) is kept apart from the
// selection: in single selection the current row is the one selected row; in
// multiple selection it is only the focus mark. The click event fires only
// for the user's choices, never when the program sets the current row.
#include <string>
#include <vector>

#include "toolkit/control.h"

namespace kelvo::toolkit {

class ListBox final : public Control {
 public:
  ListBox(ControlHost& host, ComponentId id, const ControlDesign& design,
          Control* parent, Font font);
  bool TabStop() const override { return true; }

  int RowCount() const { return static_cast<int>(rows_.size()); }
  const std::vector<std::u16string>& Rows() const { return rows_; }
  int RowHeight() const { return rowHeight_; }

  // Appends a row at the end; it is not selected.
  void AddRow(std::u16string text);
  // Removes every row: no current row, nothing selected.
  void Clear();

  // -1 when no row is current.
  int CurrentRow() const { return currentRow_; }
  // A row outside 0..RowCount()-1 makes none current. In single selection the
  // row becomes the only selected one; in multiple selection the selection
  // stays as it is.
  void SetCurrentRow(int row);

  bool MultiSelect() const { return multiSelect_; }
  // Rows and current row stay. Back to single selection, only the current
  // row (if any) stays selected.
  void SetMultiSelect(bool multiSelect);
  // Selects every row in multiple selection; does nothing in single.
  void SelectAll();
  bool IsSelected(int row) const;
  std::vector<int> SelectedRows() const;

  // The user picked `row` with the pointer: it becomes current and the only
  // selected row, and the click event fires, also for the current row.
  void UserPicksRow(int row);
  // The user moved by `delta` rows with the arrow keys (from no row: to the
  // first). Fires the click event only when the current row changed.
  void UserStepsRows(int delta);

 private:
  void MakeOnlySelection(int row);
  // Leaves `row` alone selected; true when that changed anything.
  bool ApplyOnlySelection(int row);
  bool ValidRow(int row) const { return row >= 0 && row < RowCount(); }

  std::vector<std::u16string> rows_;
  std::vector<bool> selected_;
  int currentRow_ = -1;
  bool multiSelect_;
  int rowHeight_;
};

}  // namespace kelvo::toolkit
