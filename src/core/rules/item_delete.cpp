// Deleting the selected rows of a list box as one undoable change.
#include "rules/item_delete.h"

#include <algorithm>
#include <set>

#include "base/list_box.h"
#include "base/message_style.h"
#include "base/messages.h"
#include "items/item_values.h"
#include "rules/item_undo.h"
#include "rules/list_item_edit.h"
#include "rules/list_view.h"
#include "sheet/sheet_records.h"
#include "sheet/sheet_state.h"

namespace scrivan {
namespace {

template <class Visit>
void forEachSheetList(FileInfo* sheet, Visit&& visit) {
    for (int i = 0; i < sheet->listCount; ++i)
        visit(sheet->lists[static_cast<size_t>(i)]);
    for (int d = 0; d < sheet->dialogCount; ++d)
        for (DialogField* field = sheet->dialogs[static_cast<size_t>(d)].fields; field; field = field->next)
            if (field->kind == FieldList && field->list)
                visit(*field->list);
}

bool hasSelectedAncestor(const ListItem* item, const std::set<const ListItem*>& selected) {
    for (const ListItem* node = item->parent; node; node = node->parent)
        if (selected.count(node))
            return true;
    return false;
}

// One scan of a chain, children before their sublist; true when an item with an id of its own
// joined (its id then needs a scan of its own).
bool scanAssociated(ListItem* chain, ListWindow* list, std::set<int32_t>& ids,
                    const std::set<const ListItem*>& selected, std::set<const ListItem*>& joined,
                    DeleteSelection& out) {
    bool newId = false;
    for (ListItem* item = chain; item; item = item->next) {
        if (selected.count(item))
            continue;
        if (item->isSublist())
            newId = scanAssociated(item->children, list, ids, selected, joined, out) || newId;
        if (item->autoParentId == 0 || !ids.count(item->autoParentId) || joined.count(item))
            continue;
        auto entry = std::find_if(out.associated.begin(), out.associated.end(),
                                  [&](const auto& pair) { return pair.first == list; });
        if (entry == out.associated.end())
            entry = out.associated.insert(out.associated.end(), {list, {}});
        entry->second.push_back(item);
        joined.insert(item);
        if (item->autoId != 0 && ids.insert(item->autoId).second)
            newId = true;
    }
    return newId;
}

// Closes an open sublist before it goes, in the list box when it shows it.
void closeShown(ListBox* box, ListItem* item) {
    if (!item->isSublist() || !(item->flags & ItemOpen))
        return;
    if (box && isShownIn(*box, item))
        toggleSublist(*box, item->listBoxRow, item);
    else
        item->flags &= ~ItemOpen;
}

void updatePlaceTotals(FileInfo* sheet, ListWindow* list, ListItem* parent) {
    for (ListItem* node = parent; node; node = node->parent)
        computeSublistTotal(node);
    if (list)
        computeListTotal(sheet, list);
}

// Takes the items out of the list (and its list box), keeping their parents for the undo record;
// each removed one joins the entries. False after "Can't cut item from list".
bool removeItems(FileInfo* sheet, ListWindow* list, ListBox* box, const std::vector<ListItem*>& items,
                 std::vector<RemovedItem>& entries) {
    ListItem* caret = box ? rowItem(*box, box->curSel()) : nullptr;
    int caretRow = -1;
    bool ok = true;
    for (ListItem* item : items) {
        closeShown(box, item);
        if (item == caret) {
            caretRow = box->curSel();
            caret = nullptr;
        }
        ListItem* parent = item->parent;
        if (!unlinkListItem(sheet, list, item, false, false)) {
            showMessage("Can't cut item from list");
            ok = false;
            break;
        }
        item->next = nullptr;
        updatePlaceTotals(sheet, list, parent);
        if (item->originalCategory.empty())
            item->originalCategory = list->category.str();
        entries.push_back({list, box, item});
        if (box)
            syncListBox(*box, list->items);
    }
    if (box && box->count() > 0) {
        int row = caret && isShownIn(*box, caret) ? caret->listBoxRow : std::max(caretRow, 0);
        selectOnly(*box, std::min(row, box->count() - 1));
    }
    return ok;
}

}  // namespace

DeleteSelection collectDeleteSelection(FileInfo* sheet, ListBox& box) {
    DeleteSelection out;
    std::set<const ListItem*> selected;
    std::set<int32_t> ids;
    for (int row : box.selectedRows()) {
        ListItem* item = rowItem(box, row);
        if (!item || hasSelectedAncestor(item, selected))
            continue;
        out.selected.push_back(item);
        selected.insert(item);
        if (item->autoId != 0)
            ids.insert(item->autoId);
    }
    if (ids.empty() || !sheet)
        return out;
    std::set<const ListItem*> joined;
    for (bool again = true; again;) {
        again = false;
        forEachSheetList(sheet, [&](ListWindow& list) {
            again = scanAssociated(list.items, &list, ids, selected, joined, out) || again;
        });
    }
    return out;
}

void deleteItems(HostWindow* window, FileInfo* sheet, ListWindow* list, ListBox* box) {
    if (!sheet || !list || !box)
        return;
    DeleteSelection selection = collectDeleteSelection(sheet, *box);
    if (selection.selected.empty())
        return;
    if (!selection.associated.empty()) {
        int answer = showMessageBoxHelp("Delete Associated Items?", MsgYesNoCancel | MsgIconQuestion, 207, "%s",
                                        "Do you wish to delete the associated items as well?\r\n\r\nClick Yes to "
                                        "also delete the items added by this item to other lists. Click No to "
                                        "delete only the selected items.");
        if (answer != ResultYes && answer != ResultNo)
            return;
        if (answer == ResultNo)
            selection.associated.clear();
    }
    std::vector<RemovedItem> entries;
    bool removed = removeItems(sheet, list, box, selection.selected, entries);
    for (auto& [other, items] : selection.associated) {
        if (!removed)
            break;
        removed = removeItems(sheet, other, other == list ? box : nullptr, items, entries);
    }
    if (!entries.empty())
        pushItemsDelete(window, sheet, entries);
    refreshListViews(sheet);
}

}  // namespace scrivan
