// The list-box operations of the core over a QListWidget: each row's datum in its user role.
#pragma once

#include <QListWidget>
#include <QPointer>

#include "base/list_box.h"

class QWidget;

namespace scrivan {

class QtListBox final : public ListBox {
public:
    explicit QtListBox(QListWidget* widget, int flags = 0);
    // Empties the list box, as the list-box object always has.
    ~QtListBox() override;
    QListWidget* widget() const { return widget_; }
    // The window that holds the list box (the owner of its messages).
    QWidget* parent() const;
    void setRedraw(bool on) override;
    // Lets go of the widget without emptying it (the widget is being destroyed).
    void detach() { widget_ = nullptr; }

protected:
    int rowCount() const override;
    bool insertRow(int row, std::string_view text, intptr_t data) override;
    bool insertRows(int row, const std::vector<NewRow>& rows) override;
    void deleteRow(int row) override;
    void deleteRows(int first, int count) override;
    void clearRows() override;
    std::string rowText(int row) const override;
    intptr_t rowData(int row) const override;
    void setRowData(int row, intptr_t data) override;
    int selectedRow() const override;
    void selectRow(int row) override;
    void redrawRow(int row) override;
    bool rowSelected(int row) const override;
    void setRowSelected(int row, bool on) override;
    void setRowsSelected(int first, int last, bool on) override;
    std::vector<int> selectedRowList() const override;

private:
    QPointer<QListWidget> widget_;
};

}  // namespace scrivan
