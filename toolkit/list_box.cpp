/*
 * Keeps a list box's rows, a selection flag per row and the current row, and reports each change
 * to the backend by aspect through Changed. The program's setters and the user's pick and step
 * calls all go through MakeOnlySelection, but only the user calls fire onClick.
 */
#include "toolkit/list_box.h"

#include <algorithm>

namespace kelvo::toolkit {

ListBox::ListBox(ControlHost& host, ComponentId id, const ControlDesign& design, Control* parent,
                 Font font)
    : Control(host, id, design, parent, std::move(font)),
      multiSelect_(design.multiSelect),
      rowHeight_(design.rowHeight) {}

void ListBox::AddRow(std::u16string text) {
  rows_.push_back(std::move(text));
  selected_.push_back(false);
  Changed(Aspect::kRows);
}

void ListBox::Clear() {
  // Clear reports kCurrentRow only when a row was current, since -1 otherwise stays -1.
  const bool hadCurrent = currentRow_ != -1;
  rows_.clear();
  selected_.clear();
  currentRow_ = -1;
  Changed(Aspect::kRows);
  Changed(Aspect::kSelection);
  if (hadCurrent) Changed(Aspect::kCurrentRow);
}

void ListBox::SetCurrentRow(int row) {
  if (!ValidRow(row)) row = -1;
  // This runs before the early return, so setting the same row again still reapplies the single
  // selection.
  if (!multiSelect_) MakeOnlySelection(row);
  if (row == currentRow_) return;
  currentRow_ = row;
  Changed(Aspect::kCurrentRow);
}

void ListBox::SetMultiSelect(bool multiSelect) {
  if (multiSelect == multiSelect_) return;
  multiSelect_ = multiSelect;
  // Only the current row stays selected; with no current row (-1), every row ends unselected.
  // kSelection is reported even when no flag changed.
  if (!multiSelect_) ApplyOnlySelection(currentRow_);
  Changed(Aspect::kSelection);
}

void ListBox::SelectAll() {
  if (!multiSelect_) return;
  std::fill(selected_.begin(), selected_.end(), true);
  Changed(Aspect::kSelection);
}

bool ListBox::IsSelected(int row) const {
  return ValidRow(row) && selected_[static_cast<std::size_t>(row)];
}

std::vector<int> ListBox::SelectedRows() const {
  std::vector<int> rows;
  for (int row = 0; row < RowCount(); ++row) {
    if (IsSelected(row)) rows.push_back(row);
  }
  return rows;
}

void ListBox::UserPicksRow(int row) {
  if (!ValidRow(row)) return;
  MakeOnlySelection(row);
  if (row != currentRow_) {
    currentRow_ = row;
    Changed(Aspect::kCurrentRow);
  }
  if (onClick) onClick(*this);
}

void ListBox::UserStepsRows(int delta) {
  if (rows_.empty()) return;
  // Example: with 5 rows, current row 4 and delta +1, the clamp gives 4, which equals the current
  // row, so nothing happens. From -1, any delta lands on row 0.
  const int target = currentRow_ < 0 ? 0 : std::clamp(currentRow_ + delta, 0, RowCount() - 1);
  if (target == currentRow_) return;
  MakeOnlySelection(target);
  currentRow_ = target;
  Changed(Aspect::kCurrentRow);
  if (onClick) onClick(*this);
}

void ListBox::MakeOnlySelection(int row) {
  if (ApplyOnlySelection(row)) Changed(Aspect::kSelection);
}

bool ListBox::ApplyOnlySelection(int row) {
  bool changed = false;
  for (int i = 0; i < RowCount(); ++i) {
    const bool want = i == row;
    if (selected_[static_cast<std::size_t>(i)] != want) {
      selected_[static_cast<std::size_t>(i)] = want;
      changed = true;
    }
  }
  return changed;
}

}  // namespace kelvo::toolkit
