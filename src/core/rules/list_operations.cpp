// List operations over shown lists: insertion, Select Item additions, deletions, edit dialogs.
#include "rules/list_operations.h"

#include <utility>

#include "base/list_box.h"
#include "base/messages.h"
#include "base/record_notice.h"
#include "base/text.h"
#include "base/text_utils.h"
#include "formula/symbol_table.h"
#include "formula/expression.h"
#include "formula/value_conversion.h"
#include "gamesystem/game_systems.h"
#include "items/item_costs.h"
#include "items/item_symbols.h"
#include "items/item_values.h"
#include "rules/auto_items.h"
#include "rules/list_item_edit.h"
#include "rules/list_view.h"
#include "sheet/game_system_records.h"
#include "sheet/item_tools.h"
#include "sheet/records.h"
#include "sheet/sheet_records.h"
#include "sheet/sheet_state.h"

namespace scrivan {
namespace {

// Carries out the list commands on a shown list: the item chain is changed first, then the list
// box is brought back in step with it. Two file-wide contexts hold the state, one for the running
// edit and one for the last selection. planSelection fills the selection context, which
// addMasterItemCopy and addSelectedItem then read, so it has to run before them. addSelectedItem
// inserts an item, adds its automatic items and opens its edit dialog through modifyListItem; a
// cancel or failure there takes everything out again through deleteListRow. The contexts hold
// plain pointers, which the forget functions clear when a sheet, master list or box goes away.
ItemEditDialogRunner theEditRunner = nullptr;
ItemEditContext theEditContext;
SelectItemContext theSelection;

void showPlace(const ListPlace& place) {
    if (place.box && place.list)
        syncListBox(*place.box, place.list->items);
    // Runs even without a box, because a change in one list can also have added or deleted items
    // in other lists of the sheet.
    refreshListViews(place.sheet);
}

void selectItemRow(const ListPlace& place, const ListItem* item) {
    // listBoxRow is used only once the box is known to show the item; an item inside a closed
    // sublist has no row to select.
    if (place.box && isShownIn(*place.box, item))
        selectOnly(*place.box, item->listBoxRow);
}

void bindCallbacks(ListItem* item) {
    if (item->levelVariable) {
        setSymbolCallback(item->levelVariable, itemVariableChanged, item);
        setVariableItem(item->levelVariable, item);
    }
    if (item->costVariable) {
        setSymbolCallback(item->costVariable, costVariableChanged, item);
        setVariableItem(item->costVariable, item);
    }
}

// The numeric levels of an item and, for a sublist, of every item below it.
void setNumericLevels(ListItem* item) {
    auto numeric = [](ListItem* node) {
        // An item without a sheet has no symbol table to evaluate against. Here, as when the
        // evaluation fails or gives a string, levelValue keeps what it held.
        if (node->levelText.empty() || !node->sheet)
            return;
        TypedValue result;
        if (evaluateForItem(node->sheet->symbolTable, node, node, node->levelText, &result) >= 0 &&
            result.type != TypeString)
            node->levelValue = static_cast<float>(valueToDouble(result));
    };
    numeric(item);
    if (item->isSublist())
        walkItemTree(item->children, [&](ListItem* node) {
            numeric(node);
            return ItemWalk::Continue;
        });
}

// The category a selection chooses from: an open sublist's own first category, else the row's
// parent's first category, else the list's.
std::string selectionCategory(const ListPlace& place, int row) {
    auto first = [](const std::string& categories) {
        // Without a semicolon find gives npos and substr takes the whole text: "Skills; Magic"
        // gives "Skills", and "Skills" gives itself.
        size_t end = categories.find(';');
        return std::string(trimSpaces(std::string_view(categories).substr(0, end)));
    };
    ListItem* item = place.box ? rowItem(*place.box, row) : nullptr;
    if (item && item->isSublist() && (item->flags & ItemOpen) && !item->category.empty())
        return first(item->category);
    if (item && item->parent && !item->parent->category.empty())
        return first(item->parent->category);
    return place.list ? place.list->category.str() : std::string();
}

// Every list of the sheet: its lists, then the list fields of its dialogs.
template <class Visit>
void forEachList(FileInfo* sheet, Visit&& visit) {
    // The visitor's result is ignored, so a search cannot stop this loop; callers keep a found
    // flag and skip the remaining lists themselves. Only the top of each chain is handed over, and
    // going down into sublists is left to the visitor.
    for (int i = 0; i < sheet->listCount; ++i)
        visit(sheet->lists[static_cast<size_t>(i)]);
    for (int d = 0; d < sheet->dialogCount; ++d)
        for (DialogField* field = sheet->dialogs[static_cast<size_t>(d)].fields; field; field = field->next)
            if (field->kind == FieldList && field->list)
                visit(*field->list);
}

// Compares addresses only and never reads through item, so it may be asked about an item that has
// already been freed.
bool isInSheet(FileInfo* sheet, const ListItem* item) {
    bool found = false;
    forEachList(sheet, [&](ListWindow& list) {
        if (!found)
            found = walkItemTree(list.items, [&](ListItem* node) {
                return node == item ? ItemWalk::Stop : ItemWalk::Continue;
            }) != nullptr;
    });
    return found;
}

bool hasOnlyOnePlainItem(const MasterList& master) {
    return master.items && !master.items->next && !master.items->isSublist();
}

}  // namespace

int insertListElement(const ListPlace& place, int& row, ListItem* item) {
    ListCursor cursor;
    int rows = place.box ? place.box->count() : 0;
    if (rows > 0 && row >= 0) {
        cursor.row = rowItem(*place.box, row);
        // A row that the box counts but that has no item gives nothing to insert after. The item
        // is refused before any chain is touched and stays with the caller.
        if (!cursor.row) {
            showMessage("Internal error in insert element: %s", item->name.c_str());
            return 0;
        }
    } else if (rows == 0 && place.box && place.list && place.list->items) {
        // An empty box over a list that has items means the two are out of step, so no position
        // can be trusted. With no box at all the cursor stays empty and the item goes to the top
        // of the list.
        showMessage("List Inconsistency: %s", item->name.c_str());
        return 0;
    }
    if (!insertListElement(place.sheet, place.list, cursor, item))
        return 0;
    if (place.box) {
        // The box takes over the new chain before the row is selected and read, so that listBoxRow
        // refers to the box as it now stands.
        syncListBox(*place.box, place.list->items);
        selectItemRow(place, item);
    }
    row = item->listBoxRow;
    return 1;
}

int deleteListRow(const ListPlace& place, ListItem* item, bool withAutoItems) {
    if (!item)
        return 0;
    // Closing the sublist first takes the rows of its children out of the box while the items
    // still exist. The item's own row is read only after that.
    if (place.box && item->isSublist() && (item->flags & ItemOpen) && isShownIn(*place.box, item))
        toggleSublist(*place.box, item->listBoxRow, item);
    // Has to be read before the deletion: no detached pointer is passed below, so deleteListItem
    // frees the item.
    int row = place.box && isShownIn(*place.box, item) ? item->listBoxRow : -1;
    int result = deleteListItem(place.sheet, place.list, item, nullptr, withAutoItems, withAutoItems);
    showPlace(place);
    // The selection stays on the same row number, or moves to the new last row: deleting row 7 of
    // rows 0 to 7 leaves seven rows, and row 6 is selected.
    if (place.box && place.box->count() > 0 && row >= 0)
        selectOnly(*place.box, row < place.box->count() ? row : place.box->count() - 1);
    return result;
}

bool hasAssociatedItems(FileInfo* sheet, const ListItem* item) {
    // An id of 0 or below means the item has no automatic-item id. Searching for it could match
    // unrelated items that hold the same value as their autoParentId.
    if (!sheet || !item || item->autoId <= 0)
        return false;
    bool found = false;
    forEachList(sheet, [&](ListWindow& list) {
        if (!found)
            found = walkItemTree(list.items, [&](ListItem* node) {
                // Tests the direct link only: for an item with autoId 12, the first node at any
                // depth whose autoParentId is 12 ends the search.
                return node->autoParentId == item->autoId ? ItemWalk::Stop : ItemWalk::Continue;
            }) != nullptr;
    });
    return found;
}

int deleteItems(const ListPlace& place, const std::vector<ListItem*>& items, bool withAssociated) {
    int result = 1;
    // An item deleted with an earlier one's associated items is no longer in the sheet.
    std::vector<int32_t> ids;
    // The ids are copied while every item still exists, since deleting one may free others further
    // on in the vector.
    for (ListItem* item : items)
        ids.push_back(item->autoId);
    for (size_t i = 0; i < items.size(); ++i) {
        ListItem* item = items[i];
        // An item that is already gone, or listed twice, is skipped and does not count as a
        // failure.
        if (!isInSheet(place.sheet, item))
            continue;
        // The mark is set or cleared for this deletion whatever it was before, because it decides
        // whether the items added automatically go too.
        if (withAssociated && ids[i] > 0)
            item->flags2 |= ItemDeleteAuto;
        else
            item->flags2 &= ~ItemDeleteAuto;
        if (!deleteListRow(place, item, withAssociated))
            result = 0;
    }
    markModified(place.sheet, 1);
    return result;
}

ItemEditDialogRunner setItemEditDialogRunner(ItemEditDialogRunner runner) {
    // Handing back the former runner lets a caller install its own for a while and then restore
    // it.
    ItemEditDialogRunner previous = theEditRunner;
    theEditRunner = runner;
    return previous;
}

ItemEditContext& itemEditContext() { return theEditContext; }

int modifyListItem(const ListPlace& place, int row, ListItem* item, bool* cancelled, int value, HostWindow* owner) {
    if (cancelled)
        *cancelled = false;
    if (!item)
        return 0;
    if (!theEditRunner) {
        showMessage("Insufficient memory.");
        return 0;
    }
    // A dialog may open another edit through this same function, so the whole context is copied
    // here and put back after the runner returns.
    ItemEditContext saved = theEditContext;
    theEditContext.sheet = place.sheet;
    theEditContext.list = place.list;
    theEditContext.box = place.box;
    theEditContext.row = row;
    theEditContext.item = item;
    theEditContext.value = value;
    theEditContext.owner = owner;
    // Each edit says for itself whether it changed the sheet; an enclosing edit keeps its own word.
    theEditContext.changed = false;
    int answer = theEditRunner(theEditContext);
    if (answer == EditDialogOk) {
        // The dialog may have given the item other level or cost variables, so callbacks and item
        // links are set again before anything else uses them.
        bindCallbacks(item);
        if (place.box && isShownIn(*place.box, item))
            place.box->invalidateItem(item->listBoxRow);
        if (theEditContext.changed)
            markModified(place.sheet, 1);
    } else if (cancelled) {
        *cancelled = true;
    }
    // The flag is taken out before the restore and merged into the enclosing edit's: if the outer
    // edit had changed nothing and the nested one did, the outer one now reads true.
    bool changed = theEditContext.changed;
    theEditContext = saved;
    theEditContext.changed = saved.changed || changed;
    return answer == EditDialogFailed ? 0 : 1;
}

SelectItemContext& selectItemContext() { return theSelection; }

void forgetSelectionSheet(FileInfo* sheet) {
    // The owner, category, window state and nesting count are kept; only what belongs to the sheet
    // is dropped. With sheet and list null, addSelectedItem refuses and discards whatever it is
    // given.
    if (sheet && theSelection.sheet == sheet) {
        theSelection.sheet = nullptr;
        theSelection.list = nullptr;
        theSelection.box = nullptr;
        theSelection.row = -1;
        theSelection.master = nullptr;
    }
    if (sheet && theEditContext.sheet == sheet)
        theEditContext = {};
}

void watchSelectionRecords() {
    // The static local is built on the first call only, so calling this again adds no second
    // watch. The record's address is only compared, never read through, as the record is being
    // freed.
    static RecordWatch watch([](RecordKind kind, const void* record) {
        if (kind == RecordKind::Sheet)
            forgetSelectionSheet(static_cast<FileInfo*>(const_cast<void*>(record)));
        else if (kind == RecordKind::MasterList && theSelection.master == record)
            theSelection.master = nullptr;
    });
}

void forgetSelectionBox(const ListBox* box) {
    if (box && theSelection.box == box) {
        // Sheet and list stay set, so an item can still be added; without a box it goes in with
        // row -1, at the top of the list.
        theSelection.box = nullptr;
        theSelection.owner = nullptr;
    }
    if (box && theEditContext.box == box) {
        theEditContext.box = nullptr;
        theEditContext.owner = nullptr;
    }
}

int addSelectedItem(ListItem* item, bool* cancelled) {
    bool wasCancelled = false;
    if (cancelled)
        *cancelled = false;
    SelectItemContext& context = theSelection;
    if (!item || !context.sheet || !context.list) {
        // This function owns the item from the start: on each early failure it is discarded here,
        // and the caller must not free it.
        discardItem(item);
        return 0;
    }
    ListPlace place{context.sheet, context.list, context.box};
    bool wasModified = isModified(context.sheet);
    // The caret is read afresh for each addition and replaces the row planSelection stored, so an
    // item follows the row that is current now.
    context.row = place.box ? getCaretIndex(*place.box) : -1;
    if (item->flags & ItemAddAsList) {
        item->kind = ItemSublist;
        // An item added as a list starts empty, unless the whole list was asked for; its copied
        // children are freed before the pointer is cleared.
        if (!(item->flags2 & ItemAddWholeList)) {
            freeItemChain(item->children);
            item->children = nullptr;
        }
    }
    if (item->isSublist() && !item->autoItems.empty())
        item->flags |= ItemOpen;
    // A copy, because insertListElement overwrites its row argument, while context.row is still
    // needed for the final selection.
    int row = context.row;
    item->flags2 &= ~ItemValueSet;  // a new item: its first value is set as it is placed
    if (!insertListElement(place, row, item)) {
        discardItem(item);
        return 0;
    }
    computeCostModifiers(item);
    computeTotalCost(item);
    setNumericLevels(item);
    if (item->isSublist())
        relinkSublist(context.sheet, item);
    int count = 0;
    // An item whose value cannot be computed is taken out again: its message said why, and a sheet
    // never keeps an item that it cannot set.
    bool failed = !(item->flags2 & ItemValueSet);
    if (!failed && !item->autoItems.empty()) {
        ListCursor cursor{item};
        // A negative result means failure and goes through the same removal as a cancel; zero or
        // more lets the edit dialog open.
        int added = processAutoItems(context.sheet, context.list, &cursor, item, item->autoItems, nullptr, &wasCancelled);
        if (item->flags & ItemAddAsList)
            item->autoItems.clear();  // added once only
        else if (added > 0)
            count = added;
        failed = added < 0;
    }
    updateItemTotals(item);
    showPlace(place);
    selectItemRow(place, item);
    ++count;
    if (!wasCancelled && !failed) {
        int editRow = place.box && isShownIn(*place.box, item) ? item->listBoxRow : -1;
        if (!modifyListItem(place, editRow, item, &wasCancelled, 0, context.owner))
            failed = true;
    }
    if (wasCancelled || failed) {
        // Only an item with an id can have added others, and the mark makes the deletion below
        // take those along.
        if (item->autoId > 0)
            item->flags2 |= ItemDeleteAuto;
        deleteListRow(place, item, true);
        // Comes after the deletion, so that the flag ends as it was before the addition even if
        // removing the items changed it.
        setModified(context.sheet, wasModified ? 1 : 0, UndoPlainChange);
        if (cancelled)
            *cancelled = wasCancelled;
        return wasCancelled ? 1 : 0;
    }
    if (!runItemScript(context.sheet, item))
        return 0;
    if (count > 1 && place.box)
        selectOnly(*place.box, std::min(context.row + count, place.box->count() - 1));
    return 1;
}

int topLevelItemCount(const ListWindow& list) {
    int count = 0;
    for (const ListItem* item = list.items; item; item = item->next)
        ++count;
    return count;
}

// A sublist counts as one, however much it holds. With maxItems 3 the answer turns true at the
// third top-level item; at 0 the chain is not walked.
bool listAtMaximum(const ListWindow& list) { return list.maxItems > 0 && topLevelItemCount(list) >= list.maxItems; }

int addMasterItemCopy(const ListItem* master, const MasterList& masterList, bool* cancelled) {
    if (cancelled)
        *cancelled = false;
    if (!master || !theSelection.list)
        return 0;
    ListItem* copy = master->isSublist() ? copySublist(master, true) : copyItem(master, master->name, master->levelText);
    if (!copy)
        return 0;
    // Cleared first, so that a copy whose master list matches the list's category does not keep a
    // value taken over from the master item.
    copy->originalCategory.clear();
    if (!equalsNoCase(masterList.name.view(), theSelection.list->category.view()))
        copy->originalCategory = masterList.name.str();
    copy->next = nullptr;
    copy->sheet = theSelection.sheet;
    // An owner that would have brought the item while its requirements were satisfied adopts it.
    if (int32_t parent = std::exchange(selectionHandOver().automaticParent, 0))
        copy->autoParentId = parent;
    bool wasCancelled = false;
    // The copy belongs to addSelectedItem from here on and may already be freed when it returns,
    // so it is not touched again.
    int added = addSelectedItem(copy, &wasCancelled);
    if (cancelled)
        *cancelled = wasCancelled;
    if (added && !wasCancelled)
        markModified(theSelection.sheet, 1);
    return added && !wasCancelled ? 1 : 0;
}

SelectionPlan planSelection(HostWindow* owner, const ListPlace& place, int row, int command,
                            std::string_view categoryName) {
    SelectionPlan plan;
    SelectItemContext& context = theSelection;
    // Has to be compared before context.category is overwritten below, or the two would always be
    // equal.
    plan.reopen = !equalsNoCase(context.category, categoryName);
    context.owner = owner;
    context.sheet = place.sheet;
    context.list = place.list;
    context.box = place.box;
    context.row = row;
    context.category = std::string(categoryName);
    if (command == 1102) {
        auto* sublist = new ListItem;
        sublist->kind = ItemSublist;
        sublist->name = "Untitled";
        sublist->multiplier = 1;
        bool cancelled = false;
        if (addSelectedItem(sublist, &cancelled) && !cancelled)
            markModified(place.sheet, 1);
        plan.step = SelectionStep::Done;
        return plan;
    }
    // A category given by the caller wins; only an empty one is worked out from the row.
    std::string category = categoryName.empty() ? selectionCategory(place, row) : std::string(categoryName);
    GameSystem* system = place.sheet ? place.sheet->gameSystem : nullptr;
    MasterList* master = nullptr;
    // Any other command skips the lookup, leaves master null and so ends in asking for a category.
    if (command == 1101 && !category.empty()) {
        master = findMasterList(system, category);
        if (!master && place.list && !place.list->category.empty())
            master = findMasterList(system, place.list->category.view());
    }
    // A master list without items offers nothing to choose, so it is treated as if none had been
    // found.
    if (!master || !master->items) {
        plan.step = SelectionStep::AskCategory;
        plan.reopen = true;
        return plan;
    }
    return planChosenMaster(master, plan.reopen);
}

SelectionPlan planChosenMaster(MasterList* master, bool reopen) {
    SelectionPlan plan;
    plan.master = master;
    plan.reopen = reopen;
    if (!master) {
        plan.step = SelectionStep::Failed;
        return plan;
    }
    if (hasOnlyOnePlainItem(*master)) {
        bool cancelled = false;
        // The result is not looked at: added, cancelled or failed, no window is needed afterwards
        // and the step is Done.
        addMasterItemCopy(master->items, *master, &cancelled);
        plan.step = SelectionStep::Done;
        return plan;
    }
    plan.step = SelectionStep::OpenWindow;
    return plan;
}

}  // namespace scrivan
