// The list-box operations over the memory list box: selection after adding and removing, data,
// type-ahead search.
#include <gtest/gtest.h>

#include "base/list_box.h"

namespace scrivan::test {
namespace {

// Puts a box held in memory through additions, insertions, removals and searches, and reads back
// its rows, their data and its selection. Rows are numbered from zero, and a current row of -1
// means that none is selected. Changes above a selected row must shift the selection so that it
// stays with the same text. A row that does not exist gives ListBox::Error when its text is read
// or it is removed, and so does a search without a match.
TEST(ListBox, AddingSelectsUnlessTheFlagSaysNot) {
    MemoryListBox box;
    EXPECT_EQ(box.addItem("Heft", 10), 0);
    EXPECT_EQ(box.addItem("Knack", 11), 1);
    EXPECT_EQ(box.curSel(), 1);
    EXPECT_EQ(box.currentData(), 11);

    MemoryListBox quiet(ListBox::NoSelectOnAdd);
    quiet.addString("Wit");
    EXPECT_EQ(quiet.curSel(), -1);
    quiet.setCurSel(0);
    EXPECT_EQ(quiet.insertString(0, "Mettle"), 0);
    EXPECT_EQ(quiet.curSel(), 1) << "the selected row moves down with an insertion above it";
    std::string text;
    EXPECT_EQ(quiet.getText(1, text), 3);
    EXPECT_EQ(text, "Wit");
    EXPECT_EQ(quiet.getText(2, text), ListBox::Error);
}

TEST(ListBox, RemovingSelectsTheRowNowAtThatPlaceOrTheLast) {
    MemoryListBox box;
    for (int i = 0; i < 3; ++i)
        box.addItem("row" + std::to_string(i), 100 + i);
    // The result is the data stored with the row, not its index. Each addItem selected its new
    // row, so the current row is 2 when it is removed.
    EXPECT_EQ(box.removeAt(2), 102);
    EXPECT_EQ(box.curSel(), 1) << "the last of three removed: the new last row";
    EXPECT_EQ(box.removeAt(0), 100);
    EXPECT_EQ(box.curSel(), 0);
    EXPECT_EQ(box.removeCurrent(), 101);
    EXPECT_EQ(box.count(), 0);
    EXPECT_EQ(box.curSel(), -1) << "the only row removed: nothing selected";
    EXPECT_EQ(box.removeAt(-1), ListBox::Error);
}

TEST(ListBox, AMultipleSelectionFollowsItsRowsAndTheCaretSelectsAlone) {
    MemoryListBox box(ListBox::MultiSelect | ListBox::NoSelectOnAdd);
    for (int i = 0; i < 5; ++i)
        box.addItem("row" + std::to_string(i), i);
    box.setCurSel(1);
    box.setSel(3, true);
    // Row 9 does not exist among the five, so the call changes nothing.
    box.setSel(9, true);
    EXPECT_EQ(box.selectedRows(), (std::vector<int>{1, 3}));
    box.insertString(0, "top");
    EXPECT_EQ(box.selectedRows(), (std::vector<int>{2, 4})) << "the selection moves down with its rows";
    // The caret was set to row 1 and setSel(3) did not move it; the insertion at the top makes it
    // 2.
    EXPECT_EQ(box.curSel(), 2);
    // The ends may come in either order. Rows 4 and 5 join the selection {2, 4}, which gives three
    // rows, not four, since row 4 was selected already.
    box.selectRange(5, 4);
    EXPECT_EQ(box.selectedCount(), 3);
    box.setSel(4, false);
    EXPECT_FALSE(box.isSelected(4));
    box.setCurSel(0);
    EXPECT_EQ(box.selectedRows(), (std::vector<int>{0})) << "setting the caret selects that row alone";

    MemoryListBox single;
    single.addString("a");
    single.addString("b");
    single.setSel(0, true);
    EXPECT_EQ(single.selectedRows(), (std::vector<int>{0})) << "a single selection is its caret";
}

TEST(ListBox, RowsInsertedAtOnceGoInOrderAndTheSelectionMovesDownPastThem) {
    MemoryListBox box(ListBox::MultiSelect | ListBox::NoSelectOnAdd);
    box.addItem("first", 1);
    box.addItem("last", 4);
    box.setCurSel(1);
    // Two rows go in at the selected row's place, so the selection on "last" moves from 1 to 3.
    // The next call, with -1, appends below it and leaves it there.
    box.insertItems(1, {{"second", 2}, {"third", 3}});
    box.insertItems(-1, {{"after", 5}});
    ASSERT_EQ(box.count(), 5);
    std::string text;
    box.getText(2, text);
    EXPECT_EQ(text, "third");
    EXPECT_EQ(box.itemData(1), 2);
    EXPECT_EQ(box.itemData(4), 5);
    EXPECT_EQ(box.selectedRows(), (std::vector<int>{3}));
    EXPECT_EQ(box.curSel(), 3);
}

TEST(ListBox, FindStringSearchesAfterTheStartWithoutCaseAndWraps) {
    MemoryListBox box;
    for (const char* name : {"Skills", "Spells", "Equipment", "spare"})
        box.addString(name);
    // The start row itself is not tried first: -1 begins at row 0, while a start of 1 passes over
    // "Spells" and finds "spare" at 3.
    EXPECT_EQ(box.findString("sp", -1), 1);
    EXPECT_EQ(box.findString("SP", 1), 3);
    EXPECT_EQ(box.findString("sp", 3), 1) << "wraps round to the top";
    EXPECT_EQ(box.findString("x", -1), ListBox::Error);
    box.setCurSel(2);
    // An index of -1 stands for the current row, so the redraw is counted for row 2.
    box.invalidateItem(-1);
    EXPECT_EQ(box.redraws(2), 1);
}

}  // namespace
}  // namespace scrivan::test
