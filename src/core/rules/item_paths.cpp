// Item paths, insertion at a path, and moving items up and down.
#include "rules/item_paths.h"

#include <algorithm>

#include "base/list_box.h"
#include "base/messages.h"
#include "items/item_values.h"
#include "rules/list_item_edit.h"
#include "rules/list_view.h"
#include "sheet/sheet_records.h"
#include "sheet/sheet_state.h"

namespace scrivan {
namespace {

int32_t indexInChain(const ListItem* chain, const ListItem* item) {
    int32_t index = 0;
    for (const ListItem* node = chain; node; node = node->next, ++index)
        if (node == item)
            return index;
    return -1;
}

ListItem* nodeAt(ListItem* chain, int32_t position) {
    for (ListItem* node = chain; node && position >= 0; node = node->next, --position)
        if (position == 0)
            return node;
    return nullptr;
}

// The node at the position, or the last one when the chain is shorter; null for an empty chain or
// a negative position.
ListItem* nodeAtOrLast(ListItem* chain, int32_t position) {
    if (position < 0)
        return nullptr;
    ListItem* node = chain;
    for (; node && node->next && position > 0; node = node->next, --position) {
    }
    return node;
}

int32_t chainLength(const ListItem* chain) {
    int32_t count = 0;
    for (const ListItem* node = chain; node; node = node->next)
        ++count;
    return count;
}

ListItem* chainHolding(const ListWindow* list, const ListItem* item) {
    if (item->parent)
        return item->parent->children;
    const ListWindow* owner = item->list ? item->list : list;
    return owner ? owner->items : nullptr;
}

// The totals of a place an item left or joined: every sublist up from the parent, then the list.
void updatePlaceTotals(FileInfo* sheet, ListWindow* list, ListItem* parent) {
    for (ListItem* node = parent; node; node = node->parent)
        computeSublistTotal(node);
    if (list)
        ListTotalsBatch::totalLater(sheet, list);
}

void toggleShown(ListBox* box, ListItem* sublist) {
    if (box && isShownIn(*box, sublist))
        toggleSublist(*box, sublist->listBoxRow, sublist);
    else
        sublist->flags ^= ItemOpen;
}

}  // namespace

std::vector<int32_t> itemPath(const ListWindow* list, const ListItem* item) {
    std::vector<int32_t> path(item ? static_cast<size_t>(item->depth) + 1 : 0, 0);
    for (const ListItem* node = item; node; node = node->parent)
        if (node->depth >= 0 && static_cast<size_t>(node->depth) < path.size())
            path[static_cast<size_t>(node->depth)] = indexInChain(chainHolding(list, node), node);
    return path;
}

bool insertItemAtPath(FileInfo* sheet, ListWindow* list, ListBox* box, int depth, const std::vector<int32_t>& path,
                      ListItem* item, bool* rowRefused) {
    if (!list || !item || depth < 0 || static_cast<size_t>(depth) >= path.size())
        return false;
    ListItem* parent = nullptr;
    ListItem* chain = list->items;
    for (int level = 0; level < depth; ++level) {
        ListItem* node = nodeAt(chain, path[static_cast<size_t>(level)]);
        if (!node) {
            showMessage("List inconsistency: unable to find parent list to insert into: level=%d, path=%d.", level,
                        path[static_cast<size_t>(level)]);
            return false;
        }
        if (!node->isSublist()) {
            showMessage("Error inserting item -- not sublist");
            return false;
        }
        if (!(node->flags & ItemOpen))
            toggleShown(box, node);
        parent = node;
        chain = node->children;
    }
    int32_t position = path[static_cast<size_t>(depth)];
    // After the sibling before the position (the last one when the chain is shorter), else first
    // in the parent's children or in the list.
    ListItem* before = position > 0 ? nodeAtOrLast(chain, position - 1) : nullptr;
    ListCursor cursor;
    cursor.row = before ? before : parent;
    cursor.afterRow = before != nullptr;
    item->next = nullptr;
    if (!insertListElement(sheet, list, cursor, item))
        return false;
    updatePlaceTotals(sheet, list, item->parent);
    if (box) {
        syncListBox(*box, list->items);
        if (!isShownIn(*box, item)) {
            showMessage("Error adding item");
            if (rowRefused)
                *rowRefused = true;
            ListItem* detached = nullptr;
            deleteListItem(sheet, list, item, &detached, false, false);
            updatePlaceTotals(sheet, list, parent);
            syncListBox(*box, list->items);
            return false;
        }
        selectOnly(*box, item->listBoxRow);
    }
    return true;
}

namespace {

// Where a move takes the item: the depth and the path, read before it is unlinked. False when it
// stays (the ends of the top level).
bool moveTarget(ListWindow* list, ListItem* item, int direction, int& depth, std::vector<int32_t>& path) {
    path = itemPath(list, item);
    depth = item->depth;
    size_t d = static_cast<size_t>(depth);
    if (direction > 0) {
        if (ListItem* next = item->next) {
            if (next->isSublist() && (next->flags & ItemOpen)) {
                path.push_back(0);
                ++depth;
            } else {
                ++path[d];
            }
            return true;
        }
        if (depth == 0)
            return false;
        path.pop_back();
        --depth;
        ++path[d - 1];
        return true;
    }
    if (path[d] > 0) {
        ListItem* previous = nodeAt(chainHolding(list, item), path[d] - 1);
        --path[d];
        if (previous && previous->isSublist() && (previous->flags & ItemOpen)) {
            path.push_back(chainLength(previous->children));
            ++depth;
        }
        return true;
    }
    if (depth == 0)
        return false;
    path.pop_back();
    --depth;
    return true;
}

}  // namespace

void moveItem(FileInfo* sheet, ListWindow* list, ListBox* box, ListItem* item, int direction) {
    if (!item || !list)
        return;
    if (item->depth >= MaxMovePathDepth - 1) {
        showMessage("Can't move item.");
        return;
    }
    int depth = 0;
    std::vector<int32_t> target;
    if (!moveTarget(list, item, direction, depth, target))
        return;
    std::vector<int32_t> origin = itemPath(list, item);
    int originDepth = item->depth;
    bool wasOpen = item->isSublist() && (item->flags & ItemOpen);
    if (wasOpen)
        toggleShown(box, item);
    ListItem* parent = item->parent;
    if (!unlinkListItem(sheet, list, item, false, false)) {
        showMessage("Can't move item.");
        if (wasOpen)
            toggleShown(box, item);
        return;
    }
    item->next = nullptr;
    updatePlaceTotals(sheet, list, parent);
    if (box)
        syncListBox(*box, list->items);
    // An insertion that fails puts the item back where it stood: in its list box when it takes the
    // row, else in the list alone (the list's views follow), so that the item is never lost.
    if (!insertItemAtPath(sheet, list, box, depth, target, item)) {
        if (!insertItemAtPath(sheet, list, box, originDepth, origin, item) &&
            !insertItemAtPath(sheet, list, nullptr, originDepth, origin, item)) {
            discardItem(item);
            return;
        }
        if (wasOpen)
            toggleShown(box, item);
        refreshListViews(sheet);
        return;
    }
    if (wasOpen)
        toggleShown(box, item);
    markModified(sheet, 1);
    if (box && isShownIn(*box, item))
        selectOnly(*box, item->listBoxRow);
}

}  // namespace scrivan
