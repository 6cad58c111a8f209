// QtListBox over a QListWidget.
#include "gui/platform/qt_list_box.h"

#include <QItemSelectionModel>
#include <QListWidget>

#include <algorithm>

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

// In one change of the model, then each row's datum.
bool QtListBox::insertRows(int row, const std::vector<NewRow>& rows) {
    if (!widget_)
        return false;
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(rows.size()));
    for (const NewRow& one : rows)
        texts.push_back(QString::fromUtf8(one.text.data(), static_cast<qsizetype>(one.text.size())));
    widget_->insertItems(row, texts);
    for (const NewRow& one : rows)
        widget_->item(row++)->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(one.data));
    return true;
}

void QtListBox::deleteRow(int row) { delete widget_->takeItem(row); }

// In one change of the model: the view and the selection follow once, not once per row.
void QtListBox::deleteRows(int first, int count) {
    if (widget_)
        widget_->model()->removeRows(first, count);
}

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
    // The row alone, whatever modifier keys are down (a command given by Ctrl+key must not toggle it).
    if (row < 0) {
        widget_->setCurrentRow(row);
        widget_->clearSelection();
    } else {
        widget_->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    }
}

bool QtListBox::rowSelected(int row) const { return widget_ && widget_->item(row)->isSelected(); }

void QtListBox::setRowSelected(int row, bool on) {
    if (widget_)
        widget_->item(row)->setSelected(on);
}

// One range: a selection made row by row holds a range per row, and every later selection or
// look-up walks all of them.
void QtListBox::setRowsSelected(int first, int last, bool on) {
    if (!widget_)
        return;
    QAbstractItemModel* model = widget_->model();
    widget_->selectionModel()->select(QItemSelection(model->index(first, 0), model->index(last, 0)),
                                      on ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

// From the selection's ranges, whatever their number, rather than a look-up per row.
std::vector<int> QtListBox::selectedRowList() const {
    std::vector<int> rows;
    if (!widget_)
        return rows;
    const QItemSelection selection = widget_->selectionModel()->selection();
    for (const QItemSelectionRange& range : selection)
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// The shown rows are painted again together when the events are next dispatched: work that changes
// thousands of rows asks for one paint, not a look-up of each row's place in the view.
void QtListBox::redrawRow(int row) {
    if (widget_ && row >= 0 && row < widget_->count() && widget_->updatesEnabled() && widget_->isVisible())
        widget_->viewport()->update();
}

}  // namespace scrivan
