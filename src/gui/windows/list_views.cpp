// List views: their rows, keys and the registry through which the core reaches them.
#include "gui/windows/list_views.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QListWidget>
#include <QMdiArea>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <vector>

#include "gui/platform/command_ids.h"
#include "gui/platform/list_row_painter.h"
#include "gui/windows/list_commands.h"
#include "gui/windows/mdi_child.h"
#include "rules/list_operations.h"
#include "rules/list_view.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

std::vector<ListView*>& views() {
    static std::vector<ListView*> all;
    return all;
}

ListViewMadeHook& viewMadeHook() {
    static ListViewMadeHook hook = nullptr;
    return hook;
}

// The buffer all dialog list fields share.
std::string& dialogTypeAhead() {
    static std::string buffer;
    return buffer;
}

}  // namespace

ListView::ListView(QListWidget* widget, FileInfo* sheet, ListWindow* list, bool inListWindow)
    : QObject(widget), widget_(widget), box_(widget, ListBox::NoSelectOnAdd | ListBox::MultiSelect), sheet_(sheet), list_(list),
      inListWindow_(inListWindow), delegate_(new ListRowDelegate(widget)) {
    setObjectName("listView");
    widget->setItemDelegate(delegate_);
    widget->setUniformItemSizes(true);
    widget->setSelectionMode(QAbstractItemView::ExtendedSelection);
    delegate_->setTreeLines(true);
    delegate_->setMaximum(list ? list->maxItems : 0);
    if (list && list->fontColor > 0)
        delegate_->setTextColour(QColor(list->fontColor & 0xFF, (list->fontColor >> 8) & 0xFF,
                                        (list->fontColor >> 16) & 0xFF));
    widget->installEventFilter(this);
    widget->viewport()->installEventFilter(this);
    connect(widget, &QListWidget::currentRowChanged, this, [this] {
        if (inListWindow_ && !typingAhead_)
            typeAhead_.clear();
    });
    connect(widget, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* row) {
        ListItem* item = widgetRowItem(widget_, widget_->row(row));
        if (!item)
            return;
        QPoint at = widget_->viewport()->mapFromGlobal(QCursor::pos());
        bool onFolder = item->isSublist() && at.x() < item->depth * ListTreeIndent + ListBitmapWidth + 8;
        sendCommand(onFolder ? CmdOpenCloseSublist : CmdModify);
    });
    // Any change of the rows makes the index of their data stale.
    QAbstractItemModel* model = widget->model();
    auto stale = [this] {
        if (!clearingDatum_)
            rowIndexStale_ = true;
    };
    connect(model, &QAbstractItemModel::rowsInserted, this, stale);
    connect(model, &QAbstractItemModel::rowsRemoved, this, stale);
    connect(model, &QAbstractItemModel::rowsMoved, this, stale);
    connect(model, &QAbstractItemModel::modelReset, this, stale);
    connect(model, &QAbstractItemModel::layoutChanged, this, stale);
    connect(model, &QAbstractItemModel::dataChanged, this, stale);
    views().push_back(this);
    watch_ = std::make_unique<RecordWatch>([this](RecordKind kind, const void* record) { recordGoing(kind, record); });
    fill();
    if (viewMadeHook())
        viewMadeHook()(*this);
}

ListView::~ListView() {
    // The view goes with its widget, which is no longer whole by then.
    forgetSelectionBox(&box_);
    box_.detach();
    views().erase(std::remove(views().begin(), views().end(), this), views().end());
}

ListView* ListView::of(const QWidget* widget) {
    return widget ? widget->findChild<ListView*>("listView", Qt::FindDirectChildrenOnly) : nullptr;
}

ListItem* ListView::currentItem() const { return widget_ ? widgetRowItem(widget_, widget_->currentRow()) : nullptr; }

int ListView::selectedCount() const { return selectedRowCount(widget_); }

int selectedRowCount(const QListWidget* widget) {
    if (!widget || !widget->selectionModel())
        return 0;
    // From the ranges of the selection: the menus and the button bar ask for every command they
    // show, and a list of every selected row each time would make each of them as long as the list.
    int count = 0;
    for (const QItemSelectionRange& range : widget->selectionModel()->selection())
        count += range.height();
    return count;
}

std::string& ListView::typeAheadBuffer() { return inListWindow_ ? typeAhead_ : dialogTypeAhead(); }

void ListView::fill() {
    if (!widget_ || !list_)
        return;
    box_.reset();
    fillListBox(box_, list_->items, nullptr, {});
    if (box_.count() > 0)
        selectOnly(box_, 0);
}

void ListView::sync() {
    if (widget_ && list_ && sheet_)
        syncListBox(box_, list_->items);
}

void ListView::release() {
    forgetSelectionBox(&box_);
    if (sheet_ && widget_) {
        widget_->removeEventFilter(this);
        widget_->viewport()->removeEventFilter(this);
        // Nobody brings the rows in line any more: none may name an item the sheet frees later.
        for (int row = 0; row < box_.count(); ++row)
            box_.setItemData(row, 0);
    }
    sheet_ = nullptr;
    list_ = nullptr;
}

void ListView::recordGoing(RecordKind kind, const void* record) {
    if (!sheet_ || !widget_)
        return;
    if (kind == RecordKind::Sheet) {
        if (record == sheet_) {
            box_.reset();
            release();
        }
        return;
    }
    bool stale = false;
    if (kind == RecordKind::List) {
        if (record == list_) {
            box_.reset();
            stale = true;
        }
    } else if (kind == RecordKind::Item) {
        // An item taken out of its list is still whole: the list operations bring the rows in line
        // themselves. A freed one may be read by no row. Only an item of this sheet can stand here.
        const auto* item = static_cast<const ListItem*>(record);
        if (item->sheet && item->sheet != sheet_)
            return;
        const intptr_t datum = reinterpret_cast<intptr_t>(record);
        const int count = box_.count();
        int row = item->listBoxRow >= 0 && item->listBoxRow < count && box_.itemData(item->listBoxRow) == datum
                      ? item->listBoxRow
                      : rowOfDatum(datum);
        if (row >= 0) {
            clearRowDatum(row);
            stale = true;
        }
    }
    if (stale && !syncPending_) {
        syncPending_ = true;
        QTimer::singleShot(0, this, [this] {
            syncPending_ = false;
            // The caret stays on the place of a row whose item went (Edit Properties puts a new
            // record in the old one's place).
            const int caret = box_.curSel();
            const bool caretWent = caret >= 0 && box_.itemData(caret) == 0;
            sync();
            if (caretWent && caret < box_.count())
                box_.setCurSel(caret);
        });
    }
}

int ListView::rowOfDatum(intptr_t datum) {
    if (rowIndexStale_) {
        rowOfDatum_.clear();
        const int count = box_.count();
        rowOfDatum_.reserve(static_cast<size_t>(count));
        for (int row = 0; row < count; ++row)
            if (intptr_t data = box_.itemData(row); data != 0)
                rowOfDatum_.emplace(data, row);
        rowIndexStale_ = false;
    }
    auto found = rowOfDatum_.find(datum);
    return found == rowOfDatum_.end() ? -1 : found->second;
}

// The row lets go of its datum; the index follows without being made again.
void ListView::clearRowDatum(int row) {
    intptr_t datum = box_.itemData(row);
    clearingDatum_ = true;
    box_.setItemData(row, 0);
    clearingDatum_ = false;
    if (auto found = rowOfDatum_.find(datum); found != rowOfDatum_.end() && found->second == row)
        rowOfDatum_.erase(found);
}

QWidget* ListView::commandWindow() const {
    for (QWidget* up = widget_ ? widget_->parentWidget() : nullptr; up; up = up->parentWidget())
        if (qobject_cast<MdiChild*>(up))
            return up;
    return nullptr;
}

bool ListView::sendCommand(int id) {
    auto* window = qobject_cast<MdiChild*>(commandWindow());
    return window && window->onCommand(id);
}

bool ListView::eventFilter(QObject* watched, QEvent* event) {
    // A released view lets its widget go (it may be inside its destructor) without touching it.
    if (!sheet_ || !widget_)
        return false;
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        if (inListWindow_)
            typeAhead_.clear();
        widget_->viewport()->update();
        return false;
    }
    if (watched == widget_.data() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
        if (key->key() == Qt::Key_Delete && !(mods & (Qt::ControlModifier | Qt::ShiftModifier)))
            return sendCommand(CmdClear), true;
        // Enter opens or closes the sublist; in a list field whose list is empty it starts Select Item.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier)
            return sendCommand(!inListWindow_ && list_ && !list_->items ? CmdSelectItem : CmdOpenCloseSublist), true;
        QString text = key->text();
        if (!text.isEmpty() && text[0].isPrint() && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
            typingAhead_ = true;
            typeAhead(box_, text.toStdString(), typeAheadBuffer());
            typingAhead_ = false;
            return true;
        }
        return false;
    }
    if (watched == widget_.data() && event->type() == QEvent::ContextMenu &&
        static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
        // The menu key or Shift+F10: the menu a right click opens, below the current row.
        QRect row = widget_->currentItem() ? widget_->visualItemRect(widget_->currentItem()) : QRect();
        QPoint at = row.isValid() ? row.bottomLeft() : QPoint(0, 0);
        showListToolsMenu(*this, widget_->viewport()->mapToGlobal(at));
        return true;
    }
    if (watched == widget_->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::RightButton)
            return false;
        widget_->setFocus(Qt::MouseFocusReason);
        if (auto* window = qobject_cast<MdiChild*>(commandWindow()))
            if (QMdiArea* area = window->mdiArea())
                area->setActiveSubWindow(window);
        QListWidgetItem* row = widget_->itemAt(mouse->position().toPoint());
        if (row) {
            if (row->isSelected())
                widget_->setCurrentItem(row, QItemSelectionModel::NoUpdate);
            else
                widget_->setCurrentItem(row, QItemSelectionModel::ClearAndSelect);
        }
        showListToolsMenu(*this, mouse->globalPosition().toPoint());
        return true;
    }
    return false;
}

void refreshSheetListViews(FileInfo* sheet) {
    for (ListView* view : views())
        if (view->sheet() == sheet)
            view->sync();
}

void redrawItemRows(ListItem* item) {
    for (ListView* view : views())
        if (view->widget() && isShownIn(view->box(), item))
            view->box().invalidateItem(item->listBoxRow);
}

ListViewMadeHook setListViewMadeHook(ListViewMadeHook hook) {
    ListViewMadeHook previous = viewMadeHook();
    viewMadeHook() = hook;
    return previous;
}

ListView* viewOfList(const ListWindow* list) {
    for (ListView* view : views())
        if (view->list() == list && view->sheet())
            return view;
    return nullptr;
}

ListView* listWindowViewOf(const ListWindow* list) {
    for (ListView* view : views())
        if (view->list() == list && view->sheet() && view->inListWindow())
            return view;
    return nullptr;
}

}  // namespace scrivan
