// QtListBox over a QListWidget.
#include "gui/platform/qt_list_box.h"

#include <QListWidget>

namespace scrivan {

QtListBox::QtListBox(QListWidget* widget, int flags) : ListBox(flags), widget_(widget) {}

QtListBox::~QtListBox() {
    if (widget_)
        widget_->clear();
}

QWidget* QtListBox::parent() const { return widget_ ? widget_->parentWidget() : nullptr; }

void QtListBox::setRedraw(bool on) {
    if (widget_)
        widget_->setUpdatesEnabled(on);
}

int QtListBox::rowCount() const { return widget_ ? widget_->count() : 0; }

bool QtListBox::insertRow(int row, std::string_view text, intptr_t data) {
    if (!widget_)
        return false;
    auto* item = new QListWidgetItem(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(data));
    widget_->insertItem(row, item);
    return true;
}

void QtListBox::deleteRow(int row) { delete widget_->takeItem(row); }

void QtListBox::clearRows() {
    if (widget_)
        widget_->clear();
}

std::string QtListBox::rowText(int row) const { return widget_->item(row)->text().toStdString(); }

intptr_t QtListBox::rowData(int row) const {
    return static_cast<intptr_t>(widget_->item(row)->data(Qt::UserRole).toLongLong());
}

void QtListBox::setRowData(int row, intptr_t data) {
    widget_->item(row)->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(data));
}

int QtListBox::selectedRow() const { return widget_ ? widget_->currentRow() : -1; }

void QtListBox::selectRow(int row) {
    if (!widget_)
        return;
    // The row alone: a multiple-selection widget would otherwise add it to the rows selected.
    widget_->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    if (row < 0)
        widget_->clearSelection();
}

bool QtListBox::rowSelected(int row) const { return widget_ && widget_->item(row)->isSelected(); }

void QtListBox::setRowSelected(int row, bool on) {
    if (widget_)
        widget_->item(row)->setSelected(on);
}

void QtListBox::redrawRow(int row) {
    widget_->viewport()->update(widget_->visualItemRect(widget_->item(row)));
}

}  // namespace scrivan
