// ListBox: the operations the program performs on a list box (rows of text, each with a datum, a
// caret row and, in a multiple-selection list box, any number of selected rows), written over a few
// primitives that a widget or a test fake supplies, so that list code runs the same headless as on
// screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace scrivan {

class ListBox {
public:
    // The list box's negative answer for a row that does not exist or could not be added.
    static constexpr int Error = -1;
    // Flags: adding or inserting a row leaves the selection where it was.
    static constexpr int NoSelectOnAdd = 1 << 0;
    // Flags: rows are selected one by one, apart from the caret (lists of items are).
    static constexpr int MultiSelect = 1 << 1;

    explicit ListBox(int flags = 0) : flags_(flags) {}
    virtual ~ListBox() = default;
    ListBox(const ListBox&) = delete;
    ListBox& operator=(const ListBox&) = delete;

    int flags() const { return flags_; }
    void setFlags(int flags) { flags_ = flags; }

    // Adds a row at the end with its datum and (unless NoSelectOnAdd) selects it; the row or Error.
    int addItem(std::string_view text, intptr_t data);
    int addString(std::string_view text) { return addItem(text, 0); }
    // Inserts a row before `row` (-1 or count: at the end) with its datum and selects it likewise.
    int insertItem(int row, std::string_view text, intptr_t data);
    int insertString(int row, std::string_view text) { return insertItem(row, text, 0); }
    // A row, as inserted many at once.
    struct NewRow {
        std::string_view text;
        intptr_t data;
    };
    // Inserts the rows, in order, before `row` (-1 or count: at the end); selects none of them.
    void insertItems(int row, const std::vector<NewRow>& rows);
    // Deletes the row and returns its datum (-1 for a negative row); the row now at the same place,
    // or the last row when the deleted one was last, becomes the selected one.
    intptr_t removeAt(int row);
    intptr_t removeCurrent() { return removeAt(curSel()); }
    // Deletes the rows first..first+count-1 (those that exist) and selects as removeAt does, once.
    void removeRange(int first, int count);
    void reset();

    int count() const { return rowCount(); }
    // The caret row; setting it selects that row alone (-1: none).
    int curSel() const { return selectedRow(); }
    void setCurSel(int row) { selectRow(row >= 0 && row < rowCount() ? row : -1); }

    bool isMultiSelect() const { return (flags_ & MultiSelect) != 0; }
    // The selected rows in ascending order (a single-selection list box: the caret row, if any).
    std::vector<int> selectedRows() const;
    int selectedCount() const { return static_cast<int>(selectedRows().size()); }
    bool isSelected(int row) const;
    // Selects or deselects one row without moving the caret; a single-selection list box can only
    // select (the row becomes the caret). Bad rows are passed over.
    void setSel(int row, bool on);
    // Selects the rows from first to last (either order) in addition to those selected.
    void selectRange(int first, int last);
    intptr_t currentData() const { return itemData(curSel()); }
    // The row's datum; Error for a bad row.
    intptr_t itemData(int row) const { return row >= 0 && row < rowCount() ? rowData(row) : Error; }
    void setItemData(int row, intptr_t data);
    // The row's text into `text` and its length; Error for a bad row.
    int getText(int row, std::string& text) const;
    // Redraws one row; a negative row means the selected one, nothing when there is none.
    void invalidateItem(int row);
    // Suspends redrawing while many rows change (false) and resumes it (true).
    virtual void setRedraw(bool) {}

    // The first row after `start` (wrapping round; -1 searches from the top) whose text begins
    // with the text, without case; Error when none does.
    int findString(std::string_view text, int start) const;

protected:
    // The primitives. Rows count from 0; a row given to them always exists, except that
    // insertRow takes 0..count. Inserting and deleting rows keep the caret and the selection on
    // the rows they were on.
    virtual int rowCount() const = 0;
    virtual bool insertRow(int row, std::string_view text, intptr_t data) = 0;
    virtual void deleteRow(int row) = 0;
    // Rows before `row` (0..count) in order; one by one unless the box can do better.
    virtual bool insertRows(int row, const std::vector<NewRow>& rows) {
        for (const NewRow& added : rows)
            if (!insertRow(row++, added.text, added.data))
                return false;
        return true;
    }
    // Rows first..first+count-1, all existing; one by one unless the box can do better.
    virtual void deleteRows(int first, int count) {
        for (int n = 0; n < count; ++n)
            deleteRow(first);
    }
    virtual void clearRows() = 0;
    virtual std::string rowText(int row) const = 0;
    virtual intptr_t rowData(int row) const = 0;
    virtual void setRowData(int row, intptr_t data) = 0;
    virtual int selectedRow() const = 0;
    virtual void selectRow(int row) = 0;  // -1: none
    virtual void redrawRow(int row) = 0;
    // The selection of a multiple-selection list box; the defaults serve a single-selection one.
    virtual bool rowSelected(int row) const { return row == selectedRow(); }
    virtual void setRowSelected(int row, bool on) {
        if (on)
            selectRow(row);
    }
    // Rows first..last (existing, first <= last) of a multiple-selection list box selected or not at
    // once, and its selected rows in ascending order; row by row unless the box can do better.
    virtual void setRowsSelected(int first, int last, bool on) {
        for (int row = first; row <= last; ++row)
            setRowSelected(row, on);
    }
    virtual std::vector<int> selectedRowList() const {
        std::vector<int> rows;
        for (int row = 0, count = rowCount(); row < count; ++row)
            if (rowSelected(row))
                rows.push_back(row);
        return rows;
    }

private:
    int flags_;
};

// A list box held in memory: rows, data, one selected row and a count of redraws per row.
class MemoryListBox final : public ListBox {
public:
    using ListBox::ListBox;
    int redraws(int row) const;

protected:
    int rowCount() const override { return static_cast<int>(rows_.size()); }
    bool insertRow(int row, std::string_view text, intptr_t data) override;
    bool insertRows(int row, const std::vector<NewRow>& rows) override;
    void deleteRow(int row) override;
    void deleteRows(int first, int count) override;
    void clearRows() override;
    std::string rowText(int row) const override { return rows_[static_cast<size_t>(row)].text; }
    intptr_t rowData(int row) const override { return rows_[static_cast<size_t>(row)].data; }
    void setRowData(int row, intptr_t data) override { rows_[static_cast<size_t>(row)].data = data; }
    int selectedRow() const override { return selected_; }
    void selectRow(int row) override;
    void redrawRow(int row) override { ++rows_[static_cast<size_t>(row)].redraws; }
    bool rowSelected(int row) const override;
    void setRowSelected(int row, bool on) override;

private:
    struct Row {
        std::string text;
        intptr_t data = 0;
        int redraws = 0;
        bool selected = false;
    };
    std::vector<Row> rows_;
    int selected_ = -1;
};

}  // namespace scrivan
