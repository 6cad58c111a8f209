// The transfer set of items, taking items out of a list and putting them back, and list lookups.
#include "rules/item_transfer.h"

#include <algorithm>
#include <unordered_set>

#include "base/list_box.h"
#include "base/messages.h"
#include "formula/dependencies.h"
#include "items/item_values.h"
#include "rules/item_paths.h"
#include "rules/list_item_edit.h"
#include "rules/list_operations.h"
#include "rules/list_view.h"
#include "sheet/item_tools.h"
#include "sheet/records.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_records.h"

namespace scrivan {
namespace {

// Null until setListBoxFinder installs one; listBoxOf then reports every list as not shown, and
// callers fall back to changing the chains and flags without rows.
ListBoxFinder theBoxFinder = nullptr;

// Every list of the sheet: its lists, then the list fields of its dialogs.
template <class Visit>
void forEachSheetList(FileInfo* sheet, Visit&& visit) {
    // A visitor that returns false ends the whole traversal, not just this loop: the dialog fields
    // are then not visited either.
    for (int i = 0; i < sheet->listCount; ++i)
        if (!visit(sheet->lists[static_cast<size_t>(i)]))
            return;
    for (int d = 0; d < sheet->dialogCount; ++d)
        for (DialogField* field = sheet->dialogs[static_cast<size_t>(d)].fields; field; field = field->next)
            if (field->kind == FieldList && field->list && !visit(*field->list))
                return;
}

// Applies the visitor to the item and every item below it.
template <class Visit>
void forTree(ListItem* item, Visit&& visit) {
    // The item itself comes first and the walk is given its children's chain, so its own siblings
    // are left out. The item is read again after the visit, so a visitor must not free it.
    visit(item);
    if (item->isSublist())
        walkItemTree(item->children, [&](ListItem* node) {
            visit(node);
            return ItemWalk::Continue;
        });
}

// The search starts at the parent, so an item that is itself in the set does not count as its own
// ancestor.
template <typename Set>
bool hasAncestorIn(const ListItem* item, const Set& items) {
    for (const ListItem* up = item->parent; up; up = up->parent)
        if (items.count(up))
            return true;
    return false;
}

// Null has two meanings here: the item is the head of its chain, or it was not found in it. For an
// item with a parent the list is not used.
ListItem* previousSibling(ListWindow* list, ListItem* item) {
    ListItem* node = item->parent ? item->parent->children : (list ? list->items : nullptr);
    ListItem* previous = nullptr;
    for (; node && node != item; node = node->next)
        previous = node;
    return node ? previous : nullptr;
}

// The same, looked for first from a live item onwards along its chain (it may stand in another
// chain, or after the item: the search then begins again at the head). steps: the links followed
// from `from` to the predecessor, -1 when the search began again at the head.
ListItem* previousSiblingFrom(ListWindow* list, ListItem* item, ListItem* from, int32_t& steps) {
    steps = 0;
    // With the chain A, B, C and the item C, starting from A gives B with steps 1, and starting
    // from B gives B with steps 0. Starting at the item itself ends the loop at once, since its
    // predecessor lies behind it.
    for (ListItem* node = from; node && node != item; node = node->next, ++steps)
        if (node->next == item)
            return node;
    steps = -1;
    return previousSibling(list, item);
}

// The places whose totals changed, computed once when a batch of items has moved: the sublists
// first, then the lists.
class ChangedTotals {
public:
    // The set only detects duplicates; the vector keeps the parents in the order they were first
    // noted, which is the order compute follows. A null parent means a top-level item, for which
    // only the list is noted.
    void note(ListWindow* list, ListItem* parent) {
        if (parent && seen_.insert(parent).second)
            parents_.push_back(parent);
        if (list && std::find(lists_.begin(), lists_.end(), list) == lists_.end())
            lists_.push_back(list);
    }
    void compute(FileInfo* sheet) const {
        for (ListItem* parent : parents_)
            computeSublistTotal(parent);
        for (ListWindow* list : lists_)
            ListTotalsBatch::totalLater(sheet, list);
    }

private:
    std::vector<ListItem*> parents_;
    std::unordered_set<const ListItem*> seen_;
    std::vector<ListWindow*> lists_;
};

// Null, plain items and sublists already closed are passed over; the last matters because
// toggleSublist on a closed one would open it. A sublist without a shown row has only its flag to
// clear.
void closeSublist(ListBox* box, ListItem* item) {
    if (!item || !item->isSublist() || !(item->flags & ItemOpen))
        return;
    if (box && isShownIn(*box, item))
        toggleSublist(*box, item->listBoxRow, item);
    else
        item->flags &= ~ItemOpen;
}

// Copies of the items; on failure the copies made are freed and false comes back.
bool copyArray(std::vector<ListItem*>& items, std::string_view category, std::vector<ListItem*>& made) {
    // Each entry is replaced in place, so after a failure the array holds copies up to the failing
    // entry and originals from there on. The caller must have kept the old array, and frees the
    // copies through made.
    for (ListItem*& item : items) {
        ListItem* copy = copyForTransfer(item, category);
        if (!copy)
            return false;
        made.push_back(copy);
        item = copy;
    }
    return true;
}

}  // namespace

// A source id of 0 stands for no source sheet: renumberIds then treats no destination as the same
// sheet.
ItemTransferSet::ItemTransferSet(const FileInfo* source) : sourceSheetId_(source ? source->id : 0) {}

ItemTransferSet::~ItemTransferSet() { freeItems(); }

// Ids of 0 or less are not recorded. The mapped value 0 means not renumbered yet, and emplace
// leaves an id that is already in the map as it is.
void ItemTransferSet::noteIds(ListItem* item) {
    forTree(item, [&](ListItem* node) {
        if (node->autoId > 0)
            idMap_.emplace(node->autoId, 0);
    });
}

int ItemTransferSet::collect(FileInfo* sheet, const ListBox& box) {
    if (!box.isMultiSelect())
        return 0;
    std::vector<ListItem*> items;
    // Items are gathered before anything is collected, and a selected row without an item is
    // skipped.
    for (int row : box.selectedRows())
        if (ListItem* item = rowItem(box, row))
            items.push_back(item);
    return collectItems(sheet, items);
}

int ItemTransferSet::collectItems(FileInfo* sheet, const std::vector<ListItem*>& items) {
    // Once the set owns its items, adding the sheet's own would make freeItems discard items that
    // the sheet still holds.
    if (ownership_ != Ownership::Collected)
        return 0;
    std::unordered_set<const ListItem*> chosen;
    chosen.reserve(items.size());
    members_.reserve(members_.size() + items.size());
    for (ListItem* item : items) {
        // A child of a sublist chosen before it travels inside that sublist.
        if (!item || chosen.count(item) || hasAncestorIn(item, chosen))
            continue;
        // The ancestor test looks only at items already chosen, so a sublist must come before its
        // children in the input. Given the child first, both would be entered, the child once
        // alone and once inside its sublist.
        chosen.insert(item);
        selected_.push_back(item);
        members_.insert(item);
        noteIds(item);
    }
    // Associated items are recognised by an id in the map, so without ids there is nothing to look
    // for and the scan of the sheet is spared.
    if (sheet && !idMap_.empty())
        collectAssociated(sheet);
    return selected_.empty() ? 0 : 1;
}

bool ItemTransferSet::isSelected(const ListItem* item) const {
    return std::find(selected_.begin(), selected_.end(), item) != selected_.end();
}

bool ItemTransferSet::travelsWithSet(const ListItem* item) const {
    return members_.count(item) || hasAncestorIn(item, members_);
}

bool ItemTransferSet::joinAssociated(ListWindow& list, ListItem* item) {
    // Items of its subtree that joined before now travel inside it.
    if (item->isSublist() && item->children) {
        // If a child joined in an earlier pass and its sublist joins now, the child must leave the
        // array and the members; otherwise it would be copied and freed twice, alone and within
        // the sublist.
        for (AssociatedList& entry : associated_)
            std::erase_if(entry.items, [&](ListItem* node) {
                bool inside = false;
                for (const ListItem* up = node->parent; up && !inside; up = up->parent)
                    inside = up == item;
                if (inside)
                    members_.erase(node);
                return inside;
            });
        // Emptied entries go before the look-up below, so that no list name is left without items.
        std::erase_if(associated_, [](const AssociatedList& entry) { return entry.items.empty(); });
    }
    // Entries are keyed by list name, not by pointer, because the name is what gets looked up
    // again in the destination sheet.
    auto found = std::find_if(associated_.begin(), associated_.end(),
                              [&](const AssociatedList& entry) { return entry.listName == list.name.view(); });
    if (found == associated_.end())
        found = associated_.insert(associated_.end(), AssociatedList{list.name.str(), {}});
    found->items.push_back(item);
    members_.insert(item);
    // The result tells whether new ids came in, not whether the item joined. Only new ids can make
    // items passed over earlier qualify, so only they call for another pass.
    size_t ids = idMap_.size();
    noteIds(item);
    return idMap_.size() != ids;
}

void ItemTransferSet::collectAssociated(FileInfo* sheet) {
    // Each item joins once; the scan is repeated while joining items brought new ids, so that the
    // items added by associated items are found too (one more pass per generation of additions).
    bool again = true;
    // Suppose id 5 is selected, item B names parent 7, and item C, scanned after B, names parent 5
    // and carries id 7. The first pass skips B and joins C, which brings 7; the second joins B.
    // The loop ends because the sheet has a finite number of ids to add.
    while (again) {
        again = false;
        forEachSheetList(sheet, [&](ListWindow& list) {
            walkItemTree(list.items, [&](ListItem* node) {
                if (travelsWithSet(node))
                    return ItemWalk::SkipChildren;
                // An item that does not qualify may still have children that do, so the walk goes
                // on into it. One that joins takes its subtree along, and its children are
                // skipped.
                if (node->autoParentId <= 0 || !idMap_.count(node->autoParentId))
                    return ItemWalk::Continue;
                if (joinAssociated(list, node))
                    again = true;
                return ItemWalk::SkipChildren;
            });
            return true;
        });
    }
}

// The ids of the dropped items stay in the id map.
void ItemTransferSet::dropAssociated() {
    for (AssociatedList& entry : associated_)
        for (ListItem* item : entry.items) {
            members_.erase(item);
            if (ownership_ != Ownership::Collected)
                discardItem(item);
        }
    associated_.clear();
}

void ItemTransferSet::freeItems() {
    if (ownership_ == Ownership::Collected)
        return;
    // This must run before the ownership is reset, since dropAssociated reads it to decide whether
    // to free. Resetting it afterwards makes a second call, or the destructor, free nothing.
    dropAssociated();
    for (ListItem* item : selected_)
        discardItem(item);
    selected_.clear();
    members_.clear();
    ownership_ = Ownership::Collected;
}

// Going back to Collected is what keeps the destructor from freeing the items. The source id and
// the id map are kept.
void ItemTransferSet::releaseItems() {
    selected_.clear();
    associated_.clear();
    members_.clear();
    ownership_ = Ownership::Collected;
}

int ItemTransferSet::checkCapacity(FileInfo* destination, ListWindow* list, ListWindow** overflow) const {
    if (overflow)
        *overflow = nullptr;
    int bound = 0;  // items that will go to the destination list
    for (const AssociatedList& entry : associated_) {
        ListWindow* target = findList(destination, entry.listName);
        int count = static_cast<int>(entry.items.size());
        // Items without a list of their own in the destination are only counted here, and checked
        // together with the selected items at the end.
        if (!target || target == list) {
            bound += count;
        } else if (target->maxItems > 0 && target->maxItems < topLevelItemCount(*target) + count) {
            if (overflow)
                *overflow = target;
            return 0;
        }
    }
    // A limit of 0 or less means unlimited.
    if (!list || list->maxItems <= 0)
        return 1;
    // A sublist counts as one item, whatever it contains. With a limit of 10, 6 items present, 2
    // associated ones bound for this list and 3 selected, the sum is 11 and the set does not fit;
    // with 2 selected it is 10 and does.
    if (list->maxItems < bound + topLevelItemCount(*list) + static_cast<int>(selected_.size())) {
        if (overflow)
            *overflow = list;
        return 0;
    }
    return 1;
}

void ItemTransferSet::renumberIds(FileInfo* destination) {
    // Clearing the earlier results lets the same set be renumbered for another destination.
    for (auto& entry : idMap_)
        entry.second = 0;
    bool sameSheet = destination && destination->id == sourceSheetId_ && sourceSheetId_ != 0;
    auto renumber = [&](ListItem* node) {
        if (node->autoId <= 0)
            return;
        // The first item with an id decides for all that share it, so they get the same new id.
        int32_t& mapped = idMap_[node->autoId];
        if (mapped != 0)
            return;
        // Say an item carries id 12 and goes back to its own sheet. After a cut no item there has
        // 12, so it is kept; for a copy the original still holds it, so a new id is taken. If the
        // holder is the node itself, as in a move within the sheet, 12 is kept too.
        ListItem* holder = sameSheet ? findSheetItemById(destination, node->autoId) : nullptr;
        bool renew = !sameSheet || (holder && holder != node);
        mapped = renew ? takeNextAutoId(destination) : node->autoId;
    };
    for (ListItem* item : selected_)
        forTree(item, renumber);
    for (AssociatedList& entry : associated_)
        for (ListItem* item : entry.items)
            forTree(item, renumber);
}

// 0 is returned both for an unknown id and for one that has not been renumbered.
int32_t ItemTransferSet::mappedId(int32_t oldId) const {
    auto found = idMap_.find(oldId);
    return found == idMap_.end() ? 0 : found->second;
}

int ItemTransferSet::makeCopies(FileInfo* sheet, ListWindow* list) {
    if (ownership_ != Ownership::Collected)
        return 0;
    // copyArray overwrites the arrays as it goes, so the originals are saved to be put back if any
    // copy fails.
    std::vector<ListItem*> originals = selected_;
    std::vector<AssociatedList> originalAssociated = associated_;
    std::vector<ListItem*> made;
    bool copied = copyArray(selected_, list ? list->category.view() : std::string_view{}, made);
    for (AssociatedList& entry : associated_) {
        if (!copied)
            break;
        ListWindow* home = findList(sheet, entry.listName);
        if (!home) {
            showMessage("Cannot find list window: %s", entry.listName.c_str());
            copied = false;
            break;
        }
        copied = copyArray(entry.items, home->category.view(), made);
    }
    if (!copied) {
        for (ListItem* copy : made)
            discardItem(copy);
        selected_ = std::move(originals);
        associated_ = std::move(originalAssociated);
        return 0;
    }
    // Membership goes by pointer, and the old entries point at the sheet's items. Without the
    // rebuild, release would not recognise the copies.
    members_.clear();
    members_.insert(selected_.begin(), selected_.end());
    for (const AssociatedList& entry : associated_)
        members_.insert(entry.items.begin(), entry.items.end());
    ownership_ = Ownership::Copies;
    return 1;
}

std::unique_ptr<ItemTransferSet> ItemTransferSet::clone() const {
    auto copy = std::make_unique<ItemTransferSet>(nullptr);
    copy->sourceSheetId_ = sourceSheetId_;
    copy->idMap_ = idMap_;
    // Owning from the start matters for failure: when a copy cannot be made, the early return
    // destroys the new set, and its destructor frees the copies already entered.
    copy->ownership_ = Ownership::Copies;
    copy->members_.reserve(members_.size());
    auto copyInto = [&](const std::vector<ListItem*>& from, std::vector<ListItem*>& to) {
        for (const ListItem* item : from) {
            ListItem* made = copyForTransfer(item, {});
            if (!made)
                return false;
            // The clone takes the category exactly as it stands, even when it is empty.
            made->originalCategory = item->originalCategory;
            to.push_back(made);
            copy->members_.insert(made);
        }
        return true;
    };
    if (!copyInto(selected_, copy->selected_))
        return nullptr;
    for (const AssociatedList& entry : associated_) {
        // The entry is added before it is filled, so copies made for it before a failure already
        // belong to the new set and are freed with it.
        copy->associated_.push_back({entry.listName, {}});
        if (!copyInto(entry.items, copy->associated_.back().items))
            return nullptr;
    }
    return copy;
}

// Only the roots held in the arrays can be released; an item inside a held sublist gives false. A
// list entry emptied this way stays in the associated array.
bool ItemTransferSet::release(ListItem* item) {
    if (!members_.erase(item))
        return false;
    std::erase(selected_, item);
    for (AssociatedList& entry : associated_)
        std::erase(entry.items, item);
    return true;
}

void ItemTransferSet::release(const std::vector<ListItem*>& items) {
    // A sorted array rather than another hash set: nothing is allocated per item, and the look-ups
    // stay in one block of memory however many items go.
    std::vector<const ListItem*> going;
    going.reserve(items.size());
    // Erasing from the members first filters out items the set does not hold and lets a repeated
    // one through once.
    for (ListItem* item : items)
        if (members_.erase(item))
            going.push_back(item);
    if (going.empty())
        return;
    // binary_search needs the sorted order. Only pointer values are compared, so the items
    // themselves are not read.
    std::sort(going.begin(), going.end());
    auto gone = [&](ListItem* item) { return std::binary_search(going.begin(), going.end(), item); };
    std::erase_if(selected_, gone);
    for (AssociatedList& entry : associated_)
        std::erase_if(entry.items, gone);
}

ListItem* copyForTransfer(const ListItem* item, std::string_view category) {
    ListItem* copy = item->isSublist() ? copySublist(item, true) : copyItem(item, item->name, item->levelText);
    if (!copy)
        return nullptr;
    detachItemTree(copy);
    // Only the root gets the category, and one set by an earlier transfer is kept.
    if (copy->originalCategory.empty())
        copy->originalCategory = std::string(category);
    return copy;
}

void detachItemTree(ListItem* item) {
    if (!item)
        return;
    // Only the root loses its next link and parent; the links among the items below it hold the
    // tree together and stay.
    item->next = nullptr;
    item->parent = nullptr;
    forTree(item, [](ListItem* node) {
        node->sheet = nullptr;
        node->list = nullptr;
        node->levelVariable = nullptr;
        node->costVariable = nullptr;
        node->listBoxRow = -1;
    });
}

int removeItemsFromList(FileInfo* sheet, ListWindow* list, ListBox* box, const std::vector<ListItem*>& items,
                        bool forgetParents, std::vector<RemovedPlace>* places, bool withPaths, ListItem* searchFrom) {
    // The caret is remembered as an item, not as a row number, because closing sublists and
    // removing rows shifts the numbers.
    ListItem* caret = box ? rowItem(*box, box->curSel()) : nullptr;
    int caretRow = -1;
    int result = 1;
    ChangedTotals totals;
    ItemPositionBatch positions(sheet);
    // Locals are destroyed in reverse order of declaration: dependants ends before listTotals, and
    // listTotals before positions. Moving these declarations changes the order in which the
    // batches finish.
    ListTotalsBatch listTotals;
    // Each variable the items' effects leave is followed by its dependants once (before the totals).
    DependantsLater dependants;
    // The rows of the removed items go in one pass at the end; until then every row stands, and a
    // row's place once the rows before it are gone is its row less those already taken.
    std::vector<int> takenRows;
    std::vector<ListItem*> removed;
    bool rowsTaken = false;
    if (places)
        places->reserve(places->size() + items.size());
    // A top-level predecessor whose index in the list is known: the paths of top-level items taken
    // in list order follow from it without a walk of the list each.
    ListItem* counted = nullptr;
    int32_t countedAt = -1;
    for (ListItem* item : items) {
        // The open state is read before the sublist is closed, so that restoreRemovedItems can
        // open it again.
        bool open = item->isSublist() && (item->flags & ItemOpen);
        closeSublist(box, item);
        int row = box && isShownIn(*box, item) ? item->listBoxRow : -1;
        if (item == caret) {
            // If the caret item is in row 7 and rows 2 and 4 were taken before, its place becomes
            // 5. A hidden item has row -1, from which nothing is subtracted.
            caretRow = row - static_cast<int>(std::count_if(takenRows.begin(), takenRows.end(),
                                                            [row](int taken) { return taken < row; }));
            caret = nullptr;
        }
        int32_t steps = -1;
        ListItem* from = searchFrom;
        ListItem* previous = previousSiblingFrom(list, item, from, steps);
        std::vector<int32_t> path;
        if (withPaths) {
            // With the starting item at position 4 and 2 links followed, the predecessor is at 6
            // and the item at 4 + 2 + 1 = 7. This holds only if the search began at the counted
            // item and did not restart at the head.
            if (!item->parent && previous && steps >= 0 && counted && from == counted)
                path = {countedAt + steps + 1};
            else
                path = itemPath(list, item);
            if (!item->parent && !path.empty()) {
                // The predecessor stands before the removed item, so its position stays right
                // after the removal and serves the next item.
                counted = previous;
                countedAt = path.back() - 1;
            }
        }
        // The place is recorded before unlinking, while the item's links still describe where it
        // stands.
        RemovedPlace place{item, list, item->parent, previous, open, std::move(path)};
        if (!unlinkListItem(sheet, list, item, false, false, previous)) {
            // The loop is left rather than the function, so totals, rows and selection are still
            // brought up to date for the items already out.
            showMessage("Can't cut item from list");
            result = 0;
            break;
        }
        item->next = nullptr;
        // The next search starts from an item that is still in the chain, not from the one just
        // taken out.
        if (previous)
            searchFrom = previous;
        totals.note(list, place.parent);
        if (forgetParents) {
            item->parent = nullptr;
            item->list = nullptr;
        }
        if (item->originalCategory.empty() && list)
            item->originalCategory = list->category.str();
        if (row >= 0) {
            takenRows.push_back(row);
            rowsTaken = true;
        }
        item->listBoxRow = -1;
        removed.push_back(item);
        if (places)
            places->push_back(std::move(place));
    }
    if (rowsTaken) {
        // A taken row implies that there was a list box, so box needs no test here.
        syncListBox(*box, list->items);
        for (ListItem* item : removed)
            item->listBoxRow = -1;  // renumbered while its row still stood
    }
    totals.compute(sheet);
    if (box && box->count() > 0) {
        // A caret item that was not removed is selected at its new row. Otherwise the remembered
        // row is used, cut to the last one: row 5 with five rows left becomes row 4. With -1 the
        // selection is left alone.
        int row = caret && isShownIn(*box, caret) ? caret->listBoxRow : caretRow;
        if (row >= 0)
            selectOnly(*box, std::min(row, box->count() - 1));
    }
    return result;
}

int restoreRemovedItems(FileInfo* sheet, std::vector<RemovedPlace>& places) {
    int result = 1;
    ChangedTotals totals;
    std::vector<ListWindow*> lists;
    // Each predecessor was recorded with the earlier items already out. Taking B and then C from
    // A, B, C records A as the predecessor of both. Putting C back after A, then B after A,
    // restores A, B, C; the forward order would give A, C, B.
    for (auto place = places.rbegin(); place != places.rend(); ++place) {
        // An item already put back was cleared from its place, so the same places can be passed
        // again.
        if (!place->item)
            continue;
        // The anchor decides where the item goes: after its former sibling, or first in its parent
        // (which takes it only while open) or in the list.
        ListCursor cursor{place->previous ? place->previous : place->parent};
        uint32_t anchorOpen = cursor.row ? cursor.row->flags & ItemOpen : 0;
        // An open sublist would take the item as a child, so a former sibling is closed for the
        // insertion; a parent is opened so that the item goes inside it. The saved flag undoes
        // either change afterwards.
        if (cursor.row && cursor.row->isSublist()) {
            if (place->previous)
                cursor.row->flags &= ~ItemOpen;
            else
                cursor.row->flags |= ItemOpen;
        }
        if (place->open)
            place->item->flags |= ItemOpen;
        int inserted = insertListElement(sheet, place->list, cursor, place->item);
        ListItem* anchor = place->previous ? place->previous : place->parent;
        // Only the open bit is restored, other flags keep what the insertion left, and this
        // happens even when the insertion was refused.
        if (anchor)
            anchor->flags = (anchor->flags & ~ItemOpen) | anchorOpen;
        // A refused item stays in its place entry, so the caller can see which items are still its
        // own, and the remaining ones are tried all the same.
        if (!inserted) {
            result = 0;
            continue;
        }
        totals.note(place->list, place->parent);
        if (std::find(lists.begin(), lists.end(), place->list) == lists.end())
            lists.push_back(place->list);
        place->item = nullptr;
    }
    totals.compute(sheet);
    // Each list is brought in line once, after all its items are back, instead of once per item.
    for (ListWindow* list : lists)
        if (ListBox* box = listBoxOf(list))
            syncListBox(*box, list->items);
    refreshListViews(sheet);
    return result;
}

ListBoxFinder setListBoxFinder(ListBoxFinder finder) {
    // The former finder is handed back so that a caller can install its own for a while and then
    // restore it.
    ListBoxFinder previous = theBoxFinder;
    theBoxFinder = finder;
    return previous;
}

ListBox* listBoxOf(const ListWindow* list) { return list && theBoxFinder ? theBoxFinder(list) : nullptr; }

ListWindow* findListWindow(FileInfo* sheet, std::string_view name, ListBox** box, DialogWindow** dialog,
                           DialogField** field) {
    DialogField* foundField = nullptr;
    DialogWindow* foundDialog = nullptr;
    ListWindow* list = sheet ? findList(sheet, name, &foundField, &foundDialog) : nullptr;
    // The outputs are written even when the list is not found, so callers do not read stale
    // pointers.
    if (box)
        *box = nullptr;
    if (dialog)
        *dialog = foundDialog;
    if (field)
        *field = foundField;
    if (!list) {
        // A string_view need not end in a null character, which %s requires, hence the copy.
        std::string shown(name);
        showMessage("Cannot find list window: %s", shown.c_str());
        return nullptr;
    }
    if (box)
        *box = listBoxOf(list);
    return list;
}

int appendItemToList(FileInfo* sheet, ListWindow* list, ListBox* box, ListItem* item, ListItem* last) {
    if (!list || !item)
        return 0;
    // With a list box the given item is ignored and the end is found by walking, because the row
    // selection below is needed as well.
    if (last && !box)
        return appendListItemAfter(sheet, list, last, item);
    last = list->items;
    while (last && last->next)
        last = last->next;
    ListCursor cursor{last};
    if (box) {
        // An open sublist at the end would take the new item as its child. Closing it also makes
        // its own row the last one, which is then selected.
        closeSublist(box, last);
        if (box->count() > 0)
            selectOnly(*box, box->count() - 1);
    }
    // Without a list box the item goes to the end of the top-level chain.
    if (!addItemToList(sheet, list, box ? &cursor : nullptr, item, nullptr, nullptr, false))
        return 0;
    if (box)
        syncListBox(*box, list->items);
    return 1;
}

}  // namespace scrivan
