// Deleted items on the undo stack: one item put back at its path, a deletion put back list by list.
#include "rules/item_undo.h"

#include <algorithm>
#include <new>

#include "base/list_box.h"
#include "base/messages.h"
#include "base/text.h"
#include "formula/dependencies.h"
#include "items/item_values.h"
#include "rules/item_paths.h"
#include "rules/list_item_edit.h"
#include "rules/list_view.h"
#include "sheet/sheet_records.h"
#include "sheet/sheet_state.h"

namespace scrivan {
namespace {

UndoListShower theShower = nullptr;

ListBox* shownBox(FileInfo* sheet, ListWindow* list) { return theShower ? theShower(sheet, list) : nullptr; }

// Selects the rows of the items put back, and only those: each run of neighbouring rows as one range.
void selectRun(ListBox* box, const std::vector<ListItem*>& items) {
    if (!box || items.empty())
        return;
    std::vector<int> rows;
    rows.reserve(items.size());
    for (ListItem* item : items)
        if (isShownIn(*box, item))
            rows.push_back(item->listBoxRow);
    if (rows.empty())
        return;
    std::sort(rows.begin(), rows.end());
    selectOnly(*box, rows.front());
    for (size_t start = 0, end = 0; start < rows.size(); start = end) {
        for (end = start + 1; end < rows.size() && rows[end] <= rows[end - 1] + 1; ++end) {
        }
        box->selectRange(rows[start], rows[end - 1]);
    }
}

}  // namespace

ItemInsertUndo::ItemInsertUndo(ListWindow* list, ListItem* item, std::vector<int32_t> path)
    : list_(list), listName_(list ? list->name.str() : std::string()), item_(item), path_(std::move(path)) {}

ItemInsertUndo::~ItemInsertUndo() { discard(); }

void ItemInsertUndo::discard() {
    if (item_)
        discardItem(item_);
    item_ = nullptr;
}

bool ItemInsertUndo::insertInto(FileInfo* sheet, ListWindow* list, ListBox* box) {
    if (!item_)
        return false;
    ListItem* item = item_;
    item_ = nullptr;
    item->parent = nullptr;
    item->list = nullptr;
    int depth = static_cast<int>(path_.size()) - 1;
    bool rowRefused = false;
    if (insertItemAtPath(sheet, list, box, depth, path_, item, &rowRefused))
        return true;
    // A list box that refuses the row still leaves the item in its list (its views follow).
    if (rowRefused && insertItemAtPath(sheet, list, nullptr, depth, path_, item)) {
        refreshListViews(sheet);
        return true;
    }
    discardItem(item);
    return false;
}

void ItemInsertUndo::apply(FileInfo* sheet) { insertInto(sheet, list_, shownBox(sheet, list_)); }

void ItemGroupUndo::discard() {
    for (auto& action : actions_)
        action->discard();
}

void ItemGroupUndo::apply(FileInfo* sheet) {
    struct Run {
        ListWindow* list;
        std::vector<ListItem*> items;
    };
    std::vector<Run> runs;
    std::string missing;
    {
        // The items go back into their chains one after the other; the positions, the totals and
        // the rows follow once for the whole deletion, not once per item.
        ItemPositionBatch positions(sheet);
        ListTotalsBatch totals;
        // Each variable the items adjust is followed by its dependants once (before the totals).
        DependantsLater dependants;
        for (size_t i = 0; i < actions_.size(); ++i) {
            ItemInsertUndo& action = *actions_[i];
            if (runs.empty() || !equalsNoCase(runs.back().list->name.view(), action.listName())) {
                ListWindow* list = findListByName(sheet, action.listName());
                if (!list) {
                    missing = action.listName();
                    for (size_t rest = i; rest < actions_.size(); ++rest)
                        actions_[rest]->discard();
                    restoredAll_ = false;
                    break;
                }
                runs.push_back({list, {}});
            }
            ListItem* item = action.item();
            if (action.insertInto(sheet, runs.back().list, nullptr))
                runs.back().items.push_back(item);
            else
                restoredAll_ = false;
        }
    }
    std::vector<ListBox*> boxes;
    for (const Run& run : runs) {
        ListBox* box = shownBox(sheet, run.list);
        if (box)
            syncListBox(*box, run.list->items);
        boxes.push_back(box);
    }
    // The views are brought in line before the rows are selected: bringing a view in line sets its
    // caret, which would leave only the caret's row selected.
    refreshListViews(sheet);
    for (size_t i = 0; i < runs.size(); ++i)
        selectRun(boxes[i], runs[i].items);
    if (!missing.empty())
        showMessage("Unable to find list %s to perform undo.", missing.c_str());
}

ListWindow* findListByName(FileInfo* sheet, const std::string& name) {
    if (!sheet)
        return nullptr;
    for (int i = 0; i < sheet->listCount; ++i)
        if (equalsNoCase(sheet->lists[static_cast<size_t>(i)].name.view(), name))
            return &sheet->lists[static_cast<size_t>(i)];
    for (int d = 0; d < sheet->dialogCount; ++d)
        for (DialogField* field = sheet->dialogs[static_cast<size_t>(d)].fields; field; field = field->next)
            if (field->kind == FieldList && field->list && equalsNoCase(field->list->name.view(), name))
                return field->list;
    return nullptr;
}

UndoListShower setUndoListShower(UndoListShower shower) {
    UndoListShower previous = theShower;
    theShower = shower;
    return previous;
}

bool pushItemsDelete(HostWindow* window, FileInfo* sheet, const std::vector<RemovedItem>& entries) {
    std::unique_ptr<ItemGroupUndo> group(new (std::nothrow) ItemGroupUndo);
    bool made = group != nullptr;
    try {
        for (auto it = entries.rbegin(); made && it != entries.rend(); ++it)
            group->add(std::make_unique<ItemInsertUndo>(it->list, it->item, it->path));
    } catch (const std::bad_alloc&) {
        made = false;
    }
    std::unique_ptr<UndoAction> action = std::move(group);
    if (!made || !pushUndo(sheet, UndoItemsDeleted, window, action)) {
        showOutOfMemory();
        // The items the group took are freed with it; the ones it never took are freed here.
        size_t taken = action ? static_cast<size_t>(static_cast<ItemGroupUndo*>(action.get())->count()) : 0;
        action.reset();
        for (size_t i = 0; i + taken < entries.size(); ++i)
            discardItem(entries[i].item);
        // The deletion cannot be taken back, and the older records' places may be gone with it.
        markModified(sheet, 1);
        return false;
    }
    setModified(sheet, 1, UndoItemsDeleted);
    return true;
}

}  // namespace scrivan
