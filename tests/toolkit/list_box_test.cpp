/*
 * Checks ListBox through its native record: rows in insertion order, how the current row and the
 * selection relate in single and multiple selection, and which changes fire onClick. SetUp adds
 * rows c, a and b, counts clicks and shows the form. Native() reads the backend's state of the
 * list anew on each call.
 */
#include "tests/toolkit/test_form.h"

namespace kelvo::toolkit::testing {
namespace {

class ListBoxTest : public ToolkitTest {
 protected:
  ListBox& list = Get<ListBox>("List");
  int clicks = 0;

  void SetUp() override {
    for (const char16_t* row : {u"c", u"a", u"b"}) list.AddRow(row);
    list.onClick = [this](Component&) { ++clicks; };
    ShowForm();
  }
  const headless::NativeControl& Native() { return screen.Native("List"); }
};

TEST_F(ListBoxTest, RowsStayInInsertionOrderWithNoCurrentRow) {
  EXPECT_EQ(Native().rows, (std::vector<std::u16string>{u"c", u"a", u"b"}));
  // -1 stands for no current row.
  EXPECT_EQ(Native().currentRow, -1);
  EXPECT_TRUE(Native().selectedRows.empty());
}

TEST_F(ListBoxTest, ProgramSettingTheCurrentRowSelectsItAloneWithoutAClick) {
  list.SetCurrentRow(2);
  list.SetCurrentRow(1);
  EXPECT_EQ(Native().currentRow, 1);
  // In single selection the current row is the only selected row, and setting it from the program
  // fires no click.
  EXPECT_EQ(Native().selectedRows, std::vector<int>{1});
  EXPECT_EQ(clicks, 0);
}

TEST_F(ListBoxTest, RowOutsideTheListMakesNoneCurrent) {
  list.SetCurrentRow(1);
  // Row 3 lies past the last row, 2, so no row is current and nothing is selected.
  list.SetCurrentRow(3);
  EXPECT_EQ(Native().currentRow, -1);
  EXPECT_TRUE(Native().selectedRows.empty());
}

TEST_F(ListBoxTest, MultipleSelectionKeepsRowsAndCurrentRowAndSelectsAll) {
  list.SetCurrentRow(1);
  list.SetMultiSelect(true);
  list.SelectAll();
  EXPECT_TRUE(Native().multiSelect);
  EXPECT_EQ(Native().selectedRows, (std::vector<int>{0, 1, 2}));
  // SelectAll selects every row and leaves the current row where it was.
  EXPECT_EQ(Native().currentRow, 1);
  EXPECT_EQ(Native().rows.size(), 3u);
}

TEST_F(ListBoxTest, InMultipleSelectionTheCurrentRowIsOnlyTheFocusMark) {
  list.SetMultiSelect(true);
  list.SelectAll();
  // Moving the current row in multiple selection leaves the selection as it is.
  list.SetCurrentRow(2);
  EXPECT_EQ(Native().currentRow, 2);
  EXPECT_EQ(Native().selectedRows, (std::vector<int>{0, 1, 2}));
}

TEST_F(ListBoxTest, BackToSingleSelectionLeavesTheCurrentRowAloneSelected) {
  list.SetMultiSelect(true);
  list.SelectAll();
  list.SetCurrentRow(0);
  list.SetMultiSelect(false);
  EXPECT_FALSE(Native().multiSelect);
  // Switching back keeps only the current row selected.
  EXPECT_EQ(Native().selectedRows, std::vector<int>{0});
  EXPECT_EQ(Native().currentRow, 0);
}

TEST_F(ListBoxTest, BackToSingleSelectionWithoutCurrentRowSelectsNothing) {
  list.SetMultiSelect(true);
  list.SelectAll();
  list.SetCurrentRow(-1);
  list.SetMultiSelect(false);
  // With the current row set to -1, no row stays selected.
  EXPECT_TRUE(Native().selectedRows.empty());
}

TEST_F(ListBoxTest, SelectAllDoesNothingInSingleSelection) {
  list.SetCurrentRow(0);
  // SelectAll is ignored in single selection, so only row 0 stays selected.
  list.SelectAll();
  EXPECT_EQ(Native().selectedRows, std::vector<int>{0});
}

TEST_F(ListBoxTest, UserPickingARowFiresTheClickEvenForTheCurrentRow) {
  screen.PickRow("List", 2);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(Native().currentRow, 2);
  screen.PickRow("List", 2);
  // Picking the row that is already current still clicks, and it gives the list the focus.
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(screen.Focused(), "List");
}

TEST_F(ListBoxTest, ArrowKeysFireTheClickOnlyWhenTheRowChanges) {
  screen.PickRow("List", 1);
  screen.PressArrow(+1);
  EXPECT_EQ(Native().currentRow, 2);
  screen.PressArrow(+1);
  EXPECT_EQ(Native().currentRow, 2);
  // The arrow from row 1 moves to row 2 and clicks. The second arrow, at the last row, moves
  // nothing and does not click, so there are two clicks in all: the pick and the first arrow.
  EXPECT_EQ(clicks, 2);
}

TEST_F(ListBoxTest, ClearRemovesRowsAndCurrentRow) {
  list.SetCurrentRow(1);
  list.Clear();
  EXPECT_TRUE(Native().rows.empty());
  EXPECT_EQ(Native().currentRow, -1);
  EXPECT_TRUE(Native().selectedRows.empty());
}

TEST_F(ListBoxTest, PickingARowThatIsNotThereIsRefused) {
  // Row 3 does not exist, so the pick throws std::logic_error and fires no click.
  EXPECT_THROW(screen.PickRow("List", 3), std::logic_error);
  EXPECT_EQ(clicks, 0);
}

}  // namespace
}  // namespace kelvo::toolkit::testing
