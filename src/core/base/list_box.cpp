// ListBox operations over the primitives, and the list box held in memory.
#include "base/list_box.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "base/text.h"

namespace scrivan {

// Row -1 lies outside the valid rows, so insertItem turns it into the current count and the row is
// appended.
int ListBox::addItem(std::string_view text, intptr_t data) { return insertItem(-1, text, data); }

// Any row outside 0..count means the end: with three rows, both -1 and 7 become 3. The answer is
// the row actually used, which can differ from the one asked for.
int ListBox::insertItem(int row, std::string_view text, intptr_t data) {
    int rows = rowCount();
    if (row < 0 || row > rows)
        row = rows;
    if (!insertRow(row, text, data))
        return Error;
    // With NoSelectOnAdd the selection is left to insertRow, which keeps the caret on the row it
    // was on.
    if (!(flags_ & NoSelectOnAdd))
        selectRow(row);
    return row;
}

void ListBox::insertItems(int row, const std::vector<NewRow>& rows) {
    int count = rowCount();
    if (row < 0 || row > count)
        row = count;
    if (!rows.empty())
        insertRows(row, rows);
}

intptr_t ListBox::removeAt(int row) {
    if (row < 0 || row >= rowCount())
        return Error;
    // The datum has to be read before deleteRow, since afterwards this position belongs to the
    // next row or to none.
    intptr_t data = rowData(row);
    deleteRow(row);
    int rows = rowCount();
    // With three rows, removing row 0 selects the new row 0, removing row 2 selects row 1, and
    // removing the only row of a list gives -1.
    selectRow(rows == 0 ? -1 : (row < rows ? row : rows - 1));
    return data;
}

void ListBox::removeRange(int first, int count) {
    int rows = rowCount();
    first = std::max(first, 0);
    // Cuts the count to the rows that remain: of five rows, first 3 and count 10 give 2, so rows 3
    // and 4 go and row 2 is selected. A first row at or past the end gives zero or less, and the
    // selection stays untouched.
    count = std::min(count, rows - first);
    if (count <= 0)
        return;
    deleteRows(first, count);
    rows = rowCount();
    selectRow(rows == 0 ? -1 : (first < rows ? first : rows - 1));
}

void ListBox::reset() {
    clearRows();
    // The caret is cleared separately because clearRows need not do so; MemoryListBox empties only
    // its rows there.
    selectRow(-1);
}

void ListBox::setItemData(int row, intptr_t data) {
    if (row >= 0 && row < rowCount())
        setRowData(row, data);
}

int ListBox::getText(int row, std::string& text) const {
    if (row < 0 || row >= rowCount())
        return Error;
    text = rowText(row);
    return static_cast<int>(text.size());
}

void ListBox::invalidateItem(int row) {
    if (row < 0)
        row = selectedRow();
    if (row >= 0 && row < rowCount())
        redrawRow(row);
}

int ListBox::findString(std::string_view text, int start) const {
    int rows = rowCount();
    if (rows == 0)
        return Error;
    // The search begins after the start row and reaches that row last: with four rows and start 2
    // the order is 3, 0, 1, 2. When start is the last row, the remainder below wraps the search to
    // row 0.
    int first = start < 0 || start >= rows ? 0 : start + 1;
    for (int n = 0; n < rows; ++n) {
        int row = (first + n) % rows;
        if (startsWithNoCase(rowText(row), text))
            return row;
    }
    return Error;
}

std::vector<int> ListBox::selectedRows() const {
    std::vector<int> rows;
    int count = rowCount();
    if (!isMultiSelect()) {
        if (int caret = selectedRow(); caret >= 0 && caret < count)
            rows.push_back(caret);
        return rows;
    }
    return selectedRowList();
}

bool ListBox::isSelected(int row) const {
    if (row < 0 || row >= rowCount())
        return false;
    return isMultiSelect() ? rowSelected(row) : row == selectedRow();
}

void ListBox::setSel(int row, bool on) {
    if (row < 0 || row >= rowCount())
        return;
    if (isMultiSelect())
        setRowSelected(row, on);
    else if (on)
        selectRow(row);
}

void ListBox::selectRange(int first, int last) {
    if (first > last)
        std::swap(first, last);
    if (!isMultiSelect()) {
        // Each selection replaces the one before, so the caret ends on the last existing row of
        // the range: with three rows, 1 to 9 ends on row 2.
        for (int row = first; row <= last; ++row)
            setSel(row, true);
        return;
    }
    // setRowsSelected takes existing rows only, so the range is clamped first. An empty list gives
    // last = -1, and the test below then skips the call.
    first = std::max(first, 0);
    last = std::min(last, rowCount() - 1);
    if (first <= last)
        setRowsSelected(first, last, true);
}

int MemoryListBox::redraws(int row) const {
    return row >= 0 && row < rowCount() ? rows_[static_cast<size_t>(row)].redraws : 0;
}

bool MemoryListBox::insertRow(int row, std::string_view text, intptr_t data) {
    rows_.insert(rows_.begin() + row, Row{std::string(text), data, 0, false});
    if (selected_ >= row)
        ++selected_;  // the caret stays on its row, as a widget's does
    return true;
}

// Builds all the rows first, copying their texts, so that the rows behind them are shifted once
// rather than once for each new row.
bool MemoryListBox::insertRows(int row, const std::vector<NewRow>& rows) {
    std::vector<Row> added;
    added.reserve(rows.size());
    for (const NewRow& one : rows)
        added.push_back(Row{std::string(one.text), one.data, 0, false});
    rows_.insert(rows_.begin() + row, std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    if (selected_ >= row)
        selected_ += static_cast<int>(rows.size());
    return true;
}

void MemoryListBox::deleteRow(int row) {
    rows_.erase(rows_.begin() + row);
    if (selected_ == row)
        selected_ = -1;
    else if (selected_ > row)
        --selected_;
}

// When rows 2 to 4 go, a caret on 6 moves to 3, a caret on 3 becomes -1 and a caret on 1 stays.
void MemoryListBox::deleteRows(int first, int count) {
    rows_.erase(rows_.begin() + first, rows_.begin() + first + count);
    if (selected_ >= first + count)
        selected_ -= count;
    else if (selected_ >= first)
        selected_ = -1;
}

void MemoryListBox::clearRows() { rows_.clear(); }

// The caret row is selected alone, as a click selects it.
void MemoryListBox::selectRow(int row) {
    for (Row& r : rows_)
        r.selected = false;
    selected_ = row;
    // Row -1 passes through here to mean no caret, so the flag is set only for an existing row.
    if (row >= 0 && row < rowCount())
        rows_[static_cast<size_t>(row)].selected = true;
}

bool MemoryListBox::rowSelected(int row) const { return rows_[static_cast<size_t>(row)].selected; }

void MemoryListBox::setRowSelected(int row, bool on) { rows_[static_cast<size_t>(row)].selected = on; }

}  // namespace scrivan
