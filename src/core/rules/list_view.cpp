// Item trees in list boxes: filling, sublists, type-ahead, rows kept in line with the tree.
#include "rules/list_view.h"

#include <algorithm>

#include "base/messages.h"
#include "base/text.h"
#include "items/item_costs.h"
#include "items/item_values.h"
#include "items/level_search.h"
#include "rules/selection_rules.h"
#include "sheet/item_tools.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// Null until setListViewsRefresher installs a function; refreshListViews does nothing while it is
// null.
ListViewsRefresher theRefresher = nullptr;

// The row's datum is the item's address, so rows can be matched to items by comparing pointers.
// rowItem turns it back.
intptr_t datumOf(ListItem* item) { return reinterpret_cast<intptr_t>(item); }

// Rows are added without moving the selection, with redrawing suspended, for the life of a fill.
class BulkRows {
public:
    // The box's flags are saved before NoSelectOnAdd is added, so the destructor can put back
    // exactly what the caller had set, also when a fill stops early.
    explicit BulkRows(ListBox& box) : box_(box), flags_(box.flags()) {
        box_.setFlags(flags_ | ListBox::NoSelectOnAdd);
        box_.setRedraw(false);
    }
    ~BulkRows() {
        box_.setRedraw(true);
        box_.setFlags(flags_);
    }

private:
    ListBox& box_;
    int flags_;
};

// A sublist bought whole is an item wherever it is chosen, empty or not.
bool boughtWhole(const ListItem* item) { return item->isSublist() && (item->flags2 & ItemAddWholeList); }

bool inCategory(ListItem* item, std::string_view category) { return category.empty() || itemInCategory(item, category); }

// The rule set is asked first and its refusal is final. Without a rule set a sublist passes
// whatever the category, so its row stays even when nothing in it matches. With one, it needs to
// be bought whole and in the category, or to have an allowed item below it.
bool passes(ListItem* item, ListItem* previous, ActiveRuleSet* rules, std::string_view category) {
    if (rules && !rules->allows(item, previous))
        return false;
    if (item->isSublist())
        return !rules || (boughtWhole(item) && inCategory(item, category)) ||
               hasAllowedChild(item, previous, rules, category);
    return inCategory(item, category);
}

// The box reports where the row really landed, and that is what the item remembers: callers pass
// -1 to append, which is no usable row number. On failure the item's listBoxRow is left as the
// caller reset it.
int addRow(ListBox& box, int row, ListItem* item) {
    int added = box.insertItem(row, item->name, datumOf(item));
    if (added < 0) {
        showMessage("Couldn't add item %s", item->name.c_str());
        return -1;
    }
    item->listBoxRow = added;
    return added;
}

// addItemTree over a chain: each item that passes, and an open sublist's children after it.
int addItemTree(ListBox& box, ListItem* chain, ActiveRuleSet* rules, std::string_view category) {
    ListItem* previous = nullptr;
    for (ListItem* item = chain; item; previous = item, item = item->next) {
        // The row is cleared before the filter runs, so an item that is skipped doesn't keep a row
        // from an earlier fill. The previous item handed to the rules is the preceding sibling in
        // the chain, even if that one was skipped.
        item->listBoxRow = -1;
        if (!passes(item, previous, rules, category))
            continue;
        // A failure ends the whole fill: the 0 is passed up through each level of recursion. Rows
        // added until then stay in the box.
        if (addRow(box, -1, item) < 0)
            return 0;
        if (item->isSublist() && (item->flags & ItemOpen) && !addItemTree(box, item->children, rules, category))
            return 0;
    }
    return 1;
}

// Sublists are never put in the output themselves; a sublist refused by the rules hides its whole
// content. The category is tested on the plain items alone, so a sublist outside the category is
// still searched.
void collectSorted(ListItem* chain, ActiveRuleSet* rules, std::string_view category, std::vector<ListItem*>& out) {
    ListItem* previous = nullptr;
    for (ListItem* item = chain; item; previous = item, item = item->next) {
        item->listBoxRow = -1;
        if (item->isSublist()) {
            if (!rules || rules->allows(item, previous))
                collectSorted(item->children, rules, category, out);
        } else if ((!rules || rules->allows(item, previous)) && (category.empty() || itemInCategory(item, category)) &&
                   !(item->flags2 & ItemSee)) {
            out.push_back(item);
        }
    }
}

// Equal items with the same name appear once: adjacent after sorting, each compared with the first.
void mergeEqual(std::vector<ListItem*>& items) {
    // group is the index in kept of the first item with the current name. For Sword(a), Sword(a),
    // Sword(b), Shield: the first is kept at 0, the second equals it and is dropped, the third
    // differs and is kept at 1 with group still 0, and Shield moves group to 2. An item is thus
    // compared with each kept variant of its name, not just the last one.
    std::vector<ListItem*> kept;
    kept.reserve(items.size());
    size_t group = 0;
    for (ListItem* item : items) {
        bool duplicate = false;
        for (size_t i = group; i < kept.size() && !duplicate; ++i)
            duplicate = itemsEqual(kept[i], item);
        if (group >= kept.size() || kept[group]->name != item->name)
            group = kept.size();
        if (!duplicate)
            kept.push_back(item);
    }
    items.swap(kept);
}

// Parents come before their children, in the same order addItemTree adds rows without a filter;
// syncListBox depends on that match.
void collectShown(ListItem* chain, std::vector<ListItem*>& out) {
    for (ListItem* item = chain; item; item = item->next) {
        out.push_back(item);
        if (item->isSublist() && (item->flags & ItemOpen))
            collectShown(item->children, out);
    }
}

}  // namespace

// An Error result becomes null, which lets callers pass curSel() with nothing selected and lets
// toggleSublist run its loop off the last row.
ListItem* rowItem(const ListBox& box, int row) {
    intptr_t data = box.itemData(row);
    return data == ListBox::Error ? nullptr : reinterpret_cast<ListItem*>(data);
}

// Both directions must agree. The remembered row alone may be stale, since rows move and the item
// holds one row number whichever box it is asked about.
bool isShownIn(const ListBox& box, const ListItem* item) {
    return item && item->listBoxRow >= 0 && rowItem(box, item->listBoxRow) == item;
}

// The context stands in as the previous item for the first child; after that each child's own
// preceding sibling is used. A sublist bought whole is tested as an item first and then still
// searched for allowed children.
bool hasAllowedChild(ListItem* sublist, ListItem* context, ActiveRuleSet* rules, std::string_view category) {
    ListItem* previous = context;
    for (ListItem* child = sublist->children; child; previous = child, child = child->next) {
        bool asItem = !child->isSublist() || boughtWhole(child);
        if (asItem && inCategory(child, category) && (!rules || rules->allows(child, previous)))
            return true;
        if (child->isSublist() && hasAllowedChild(child, previous, rules, category))
            return true;
    }
    return false;
}

int fillListBox(ListBox& box, ListItem* chain, ActiveRuleSet* rules, std::string_view category) {
    if (!chain)
        return 1;
    int result = 1;
    {
        // The inner scope ends the bulk state before the selection below is touched, so row 0 is
        // selected with the box's own flags and redrawing back on.
        BulkRows bulk(box);
        result = addItemTree(box, chain, rules, category);
    }
    if (box.curSel() < 0 && box.count() > 0)
        box.setCurSel(0);
    return result;
}

int fillListBoxSorted(ListBox& box, ListItem* chain, ActiveRuleSet* rules, std::string_view category) {
    std::vector<ListItem*> items;
    items.reserve(1000);
    collectSorted(chain, rules, category, items);
    // compareItemsByKind takes pointers to the item pointers, hence the addresses. The sort must
    // come before mergeEqual, which finds duplicates just among neighbours of the same name.
    std::stable_sort(items.begin(), items.end(), [](ListItem* a, ListItem* b) {
        return compareItemsByKind(&a, &b) < 0;
    });
    mergeEqual(items);
    BulkRows bulk(box);
    for (ListItem* item : items) {
        item->flags &= ~ItemOpen;
        if (addRow(box, -1, item) < 0)
            break;
    }
    return 1;
}

// The row must be the sublist's own: removal and insertion both start directly below it.
void toggleSublist(ListBox& box, int row, ListItem* sublist, ActiveRuleSet* rules, std::string_view category) {
    if (!sublist)
        return;
    // The selected item is noted before any row moves, because its row number may mean another
    // item afterwards.
    ListItem* selected = rowItem(box, box.curSel());
    {
        BulkRows bulk(box);
        if (sublist->flags & ItemOpen) {
            // Always the row directly below is removed, since the next one moves up into its
            // place. With the sublist at row 3, depth 0, and rows of depth 1, 2 and 0 after it,
            // row 4 is removed twice and the loop stops at the depth 0 row.
            while (ListItem* next = rowItem(box, row + 1)) {
                if (next->depth <= sublist->depth)
                    break;
                next->listBoxRow = -1;
                if (next->isSublist())
                    next->flags &= ~ItemOpen;
                box.removeAt(row + 1);
            }
        } else {
            int at = row + 1;
            ListItem* previous = nullptr;
            for (ListItem* child = sublist->children; child; previous = child, child = child->next) {
                child->listBoxRow = -1;
                if (!passes(child, previous, rules, category))
                    continue;
                // Just the direct children are inserted, so a nested sublist must start closed;
                // left open, its flag would claim child rows the box doesn't have.
                if (child->isSublist())
                    child->flags &= ~ItemOpen;
                if (addRow(box, at, child) < 0)
                    break;
                ++at;
            }
        }
    }
    // Rows below the change have moved, so their items must learn their new rows before isShownIn
    // is asked about the selected item.
    shiftItemIndexes(box, row + 1, 0);
    // The flag is flipped after the branch that reads it, and also when no child passed the
    // filter.
    sublist->flags ^= ItemOpen;
    // If closing removed the selected item, its remembered row is -1 and the selection falls back
    // to the sublist's row. The same happens when nothing was selected.
    box.setCurSel(isShownIn(box, selected) ? selected->listBoxRow : row);
    box.invalidateItem(row);
}

void shiftItemIndexes(ListBox& box, int firstRow, int) {
    // The rows are renumbered from the row itself, which is what a shift by any delta comes to.
    for (int row = std::max(firstRow, 0); row < box.count(); ++row)
        if (ListItem* item = rowItem(box, row))
            item->listBoxRow = row;
}

int typeAhead(ListBox& box, std::string_view character, std::string& buffer, size_t size) {
    int rows = box.count();
    if (rows == 0 || character.empty())
        return -1;
    // size counts a terminator, so the default 16 admits 15 characters. A character typed into a
    // full buffer is dropped and the old text is searched again.
    if (utf8Length(buffer) < size - 1)
        buffer += character;
    buffer = foldCase(buffer);
    for (int attempt = 0; attempt < 2; ++attempt) {
        int current = box.curSel();
        // The search starts after the current row and tries that row last: with 5 rows and row 3
        // current it goes 4, 0, 1, 2, 3. With no current row it starts at row 0.
        for (int n = 1; n <= rows; ++n) {
            int row = ((current < 0 ? -1 : current) + n) % rows;
            ListItem* item = rowItem(box, row);
            if (item && startsWithNoCase(utf8Cut(item->name, TypeAheadNameChars), buffer)) {
                selectOnly(box, row);
                return row;
            }
        }
        // The second attempt uses the new character alone. If that fails too, the buffer still
        // keeps it, so the next key continues from there.
        buffer = foldCase(character);
    }
    return -1;
}

int getCaretIndex(const ListBox& box) { return box.count() > 0 ? box.curSel() : -1; }

void selectOnly(ListBox& box, int row) { box.setCurSel(row); }

std::vector<ListItem*> shownItems(ListItem* chain) {
    std::vector<ListItem*> items;
    collectShown(chain, items);
    return items;
}

void syncListBox(ListBox& box, ListItem* chain) {
    std::vector<ListItem*> wanted = shownItems(chain);
    // The rows may still name items that were freed: they are compared, never read.
    ListItem* current = rowItem(box, box.curSel());
    size_t have = static_cast<size_t>(box.count());
    size_t front = 0;
    while (front < have && front < wanted.size() && rowItem(box, static_cast<int>(front)) == wanted[front])
        ++front;
    // The matching tail is counted only within what the front left over, so no row is counted
    // twice and the subtractions below can't wrap. With rows A B C D and wanted A X C D, front is
    // 1 and back is 2: one row is removed and one inserted.
    size_t back = 0;
    while (back < have - front && back < wanted.size() - front &&
           rowItem(box, static_cast<int>(have - 1 - back)) == wanted[wanted.size() - 1 - back])
        ++back;
    // The walk covers the whole tree, so items inside closed sublists lose their old rows; shown
    // items get theirs again below.
    walkItemTree(chain, [](ListItem* node) {
        node->listBoxRow = -1;
        return ItemWalk::Continue;
    });
    {
        BulkRows bulk(box);
        box.removeRange(static_cast<int>(front), static_cast<int>(have - front - back));
        std::vector<ListBox::NewRow> rows;
        rows.reserve(wanted.size() - back - front);
        for (size_t i = front; i < wanted.size() - back; ++i)
            rows.push_back({wanted[i]->name, datumOf(wanted[i])});
        box.insertItems(static_cast<int>(front), rows);
    }
    int currentRow = -1;
    // All shown items are renumbered, not just the inserted ones, because the kept tail moves
    // whenever the middle changes length.
    for (size_t i = 0; i < wanted.size(); ++i) {
        wanted[i]->listBoxRow = static_cast<int32_t>(i);
        if (wanted[i] == current)
            currentRow = static_cast<int>(i);
    }
    // When the current item is gone and the box has no selection left, the first changed row is
    // selected, capped at the last row in case the end of the list was removed.
    if (currentRow >= 0)
        box.setCurSel(currentRow);
    else if (box.curSel() < 0 && box.count() > 0)
        box.setCurSel(std::min<int>(static_cast<int>(front), box.count() - 1));
}

// The earlier refresher is returned so a caller can put it back.
ListViewsRefresher setListViewsRefresher(ListViewsRefresher refresher) {
    ListViewsRefresher previous = theRefresher;
    theRefresher = refresher;
    return previous;
}

void refreshListViews(FileInfo* sheet) {
    if (theRefresher && sheet)
        theRefresher(sheet);
}

namespace {

// The level is set to the text it already has, which runs the recomputation without a new value.
// The item's own quiet bit is saved first and put back, so an item that was quiet before stays
// quiet.
void setLevelQuietly(FileInfo* sheet, ListWindow* list, ListItem* item, bool effects) {
    uint32_t quiet = item->flags & ItemQuiet;
    item->flags |= ItemQuiet;
    setItemLevel(sheet, list, item, item->levelText, effects, false);
    item->flags = (item->flags & ~ItemQuiet) | quiet;
}

// Children are done before their sublist, because the sublist's total is computed from them and
// its modifiers and total cost follow from that. Sublists set their level without effects, plain
// items with them.
void recomputeChain(FileInfo* sheet, ListWindow* list, ListItem* chain) {
    for (ListItem* item = chain; item; item = item->next) {
        if (item->isSublist()) {
            recomputeChain(sheet, list, item->children);
            computeSublistTotal(item);
            computeCostModifiers(item);
            computeTotalCost(item);
            setLevelQuietly(sheet, list, item, false);
            continue;
        }
        computeCostModifiers(item);
        computeTotalCost(item);
        // An item with a cost variable is snapped to a valid level of its level variable instead
        // of having its level text set again, under the same save and restore of the quiet bit.
        if (item->costVariable) {
            uint32_t quiet = item->flags & ItemQuiet;
            item->flags |= ItemQuiet;
            snapToValidLevel(item->levelVariable, item);
            item->flags = (item->flags & ~ItemQuiet) | quiet;
        } else {
            setLevelQuietly(sheet, list, item, true);
        }
    }
}

}  // namespace

void refreshListTexts(FileInfo* sheet) {
    if (!sheet)
        return;
    // The items must be recomputed before the list's total. The footer hook is optional and is
    // called after the total, so a redraw finds the new figure.
    auto refresh = [sheet](ListWindow* list) {
        recomputeChain(sheet, list, list->items);
        computeListTotal(sheet, list);
        if (itemDisplayHooks().invalidateListFooter)
            itemDisplayHooks().invalidateListFooter(list);
    };
    for (int i = 0; i < sheet->listCount; ++i)
        refresh(&sheet->lists[static_cast<size_t>(i)]);
    for (int d = 0; d < sheet->dialogCount; ++d)
        for (DialogField* field = sheet->dialogs[static_cast<size_t>(d)].fields; field; field = field->next)
            if (field->kind == FieldList && field->list)
                refresh(field->list);
}

}  // namespace scrivan
