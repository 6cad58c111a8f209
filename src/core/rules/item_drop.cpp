// Dropping rows: the questions, the checks, the transfer of each item and the selection after it.
//
// Who owns a dropped item: the source sheet until it is taken out of its list; a moved item is then
// held only by the transfer below until it stands in the destination, and goes back to its former
// place when its insertion is refused. A copy belongs to the transfer until it stands in the
// destination and is freed once when its insertion is refused. The set only points at the items.
#include "rules/item_drop.h"

#include <algorithm>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "base/list_box.h"
#include "base/messages.h"
#include "base/string_table.h"
#include "base/text.h"
#include "formula/dependencies.h"
#include "items/item_values.h"
#include "rules/item_transfer.h"
#include "rules/list_item_edit.h"
#include "rules/list_view.h"
#include "sheet/item_tools.h"
#include "sheet/sheet_lookup.h"
#include "sheet/sheet_records.h"
#include "sheet/sheet_state.h"

namespace scrivan {
namespace {

// The line that the internal error of a drop without a target list names.
constexpr int DropTargetErrorLine = 1;

// Both sheets use the same game system at the same level, or the user drops anyway.
bool sheetsAgree(const FileInfo& source, const FileInfo& destination) {
    if (!equalsNoCase(source.gameSystemName.view(), destination.gameSystemName.view()))
        return showMessageBoxHelp("Different Game System", MsgYesNoCancel | MsgIconQuestion, HelpDifferentGameSystem,
                                  "The source character sheet uses the %s game system, but the destination "
                                  "character sheet uses the %s game system.\r\n\r\nDo you wish to drop the items "
                                  "anyway?",
                                  source.gameSystemName.c_str(), destination.gameSystemName.c_str()) == ResultYes;
    if (source.level != destination.level)
        return showMessageBoxHelp("Different Game System Level", MsgYesNoCancel | MsgIconQuestion, HelpDifferentLevel,
                                  "The source character sheet is at level %d, but the destination character sheet "
                                  "is at level %d.\r\n\r\nDo you wish to drop the items anyway?",
                                  source.level, destination.level) == ResultYes;
    return true;
}

int askAssociated(bool copy) {
    if (copy)
        return showMessageBoxHelp("Copy Associated Items?", MsgYesNoCancel | MsgIconQuestion, HelpAssociatedItems,
                                  "Do you wish to copy the associated items as well?\r\n\r\nClick Yes to copy the "
                                  "associated items into the same lists as in the original character sheet. Click "
                                  "No to skip copying.");
    return showMessageBoxHelp("Move Associated Items?", MsgYesNoCancel | MsgIconQuestion, HelpAssociatedItems,
                              "Do you wish to move the associated items as well?\r\n\r\nClick Yes to move the "
                              "associated items into the same lists as in the original character sheet. Click No "
                              "to leave the items in the original character sheet.");
}

// The sublist of the selection that the anchor stands in (the anchor's ancestors), or null.
const ListItem* selectedAncestor(const ItemTransferSet& set, const ListItem* anchor) {
    for (const ListItem* up = anchor ? anchor->parent : nullptr; up; up = up->parent)
        if (set.isSelected(up))
            return up;
    return nullptr;
}

// One drop's places and the ids its items carry in the destination.
struct Transfer {
    bool copy = false;
    ListPlace source;
    ListPlace destination;
    std::map<int32_t, int32_t> ids;
    bool renewParents = false;  // a copy, or a move between two sheets
};

// The ids of the set for the destination; a copy within its sheet never keeps an id, since its
// original stays there with it.
std::map<int32_t, int32_t> destinationIds(ItemTransferSet& set, FileInfo* source, FileInfo* destination, bool copy) {
    set.renumberIds(destination);
    std::map<int32_t, int32_t> ids = set.idMap();
    if (copy && source == destination)
        for (auto& [old, mapped] : ids)
            if (mapped == old || mapped == 0)
                mapped = takeNextAutoId(destination);
    return ids;
}

// Visits the item and everything below it.
template <class Visit>
void forItemTree(ListItem* item, Visit&& visit) {
    visit(item);
    if (item->isSublist())
        walkItemTree(item->children, [&](ListItem* node) {
            visit(node);
            return ItemWalk::Continue;
        });
}

// The automatic-item ids of the item and everything below it, through the drop's id map: an id the
// map holds is replaced; for a copy or between sheets a parent id the map lacks is cleared.
void mapIds(const Transfer& transfer, ListItem* item) {
    forItemTree(item, [&](ListItem* node) {
        if (node->autoId)
            if (auto found = transfer.ids.find(node->autoId); found != transfer.ids.end())
                node->autoId = found->second;
        if (node->autoParentId && transfer.renewParents) {
            auto found = transfer.ids.find(node->autoParentId);
            node->autoParentId = found != transfer.ids.end() ? found->second : 0;
        }
    });
}

// The category a transferred item came from: a copy without one takes its source list's when the
// lists' categories differ; a moved item loses one equal to the destination's category and, when
// it has none, takes the source list's as a copy does.
void setOriginalCategory(const Transfer& transfer, const ListWindow& from, const ListWindow& to, ListItem* item) {
    bool categoriesDiffer = !equalsNoCase(from.category.view(), to.category.view());
    if (!transfer.copy && !item->originalCategory.empty()) {
        if (equalsNoCase(item->originalCategory, to.category.view()))
            item->originalCategory.clear();
        return;
    }
    if (item->originalCategory.empty() && categoriesDiffer && &from != &to)
        item->originalCategory = from.category.str();
}

// An open sublist closed before an item is appended after it, its rows too when it is shown.
void closeSublist(ListBox* box, ListItem* item) {
    if (!item || !item->isSublist() || !(item->flags & ItemOpen))
        return;
    if (box && isShownIn(*box, item))
        toggleSublist(*box, item->listBoxRow, item);
    else
        item->flags &= ~ItemOpen;
}

// Where one item goes: after the anchor's row of the destination (selected items), or at the end of
// its list (associated items).
struct Landing {
    ListWindow* list = nullptr;
    ListBox* box = nullptr;
    ListItem* anchor = nullptr;
    bool append = false;
    ListItem* tail = nullptr;  // appending without a list box: the list's last top-level item, if known
};

bool land(const Transfer& transfer, const Landing& landing, ListItem* item) {
    FileInfo* sheet = transfer.destination.sheet;
    if (landing.append)
        return appendItemToList(sheet, landing.list, landing.box, item, landing.box ? nullptr : landing.tail) != 0;
    if (!landing.box) {
        // The rows follow once the drop is done: the item goes after the anchor in its chain.
        ListCursor cursor{landing.anchor};
        if (!insertListElement(sheet, landing.list, cursor, item))
            return false;
        updateItemTotals(item);
        return true;
    }
    ListPlace place{sheet, landing.list, landing.box};
    int row = landing.anchor && landing.box && isShownIn(*landing.box, landing.anchor) ? landing.anchor->listBoxRow : -1;
    if (!insertListElement(place, row, item))
        return false;
    updateItemTotals(item);
    return true;
}

// Moves or copies one item from its list (and list box) to its landing place. The item now in the
// destination, or null when the transfer failed: a moved item is then back where it was, a copy freed.
ListItem* transferItem(const Transfer& transfer, ListWindow* from, ListBox* fromBox, const Landing& landing,
                       ListItem* item, ListItem** searchFrom = nullptr) {
    if (transfer.copy) {
        ListItem* copy = item->isSublist() ? copySublist(item, true) : copyItem(item, item->name, item->levelText);
        if (!copy)
            return nullptr;
        detachItemTree(copy);
        if (!land(transfer, landing, copy)) {
            discardItem(copy);
            return nullptr;
        }
        setOriginalCategory(transfer, *from, *landing.list, copy);
        mapIds(transfer, copy);
        return copy;
    }
    std::string category = item->originalCategory;
    std::vector<RemovedPlace> places;
    // The item's predecessor is looked for from the last moved item's (items in list order leave
    // in one walk of their chain).
    if (!removeItemsFromList(transfer.source.sheet, from, fromBox, {item}, true, &places, false,
                             searchFrom ? *searchFrom : nullptr))
        return nullptr;
    if (searchFrom && places.back().previous)
        *searchFrom = places.back().previous;
    item->originalCategory = category;
    detachItemTree(item);
    if (!land(transfer, landing, item)) {
        if (!restoreRemovedItems(transfer.source.sheet, places))
            discardItem(item);  // it could go nowhere; the drop alone held it
        if (fromBox)
            syncListBox(*fromBox, from->items);
        return nullptr;
    }
    setOriginalCategory(transfer, *from, *landing.list, item);
    mapIds(transfer, item);
    return item;
}

// The associated items, each appended to the list of its name in the destination (the drop's list
// when the destination has none). associatedHere tells whether some went into the drop's list.
void transferAssociated(const Transfer& transfer, const ItemTransferSet& set, DropResult& result,
                        bool& associatedHere) {
    for (const ItemTransferSet::AssociatedList& group : set.associated()) {
        ListBox* fromBox = nullptr;
        ListWindow* from = findListWindow(transfer.source.sheet, group.listName, &fromBox);
        if (!from)
            return;
        Landing end{nullptr, nullptr, nullptr, true};
        ListBox* endBox = nullptr;
        end.list = findListWindow(transfer.destination.sheet, group.listName, &endBox);
        if (!end.list) {
            end.list = transfer.destination.list;
            endBox = transfer.destination.box;
        }
        associatedHere = associatedHere || end.list == transfer.destination.list;
        // The items go after one another without their rows, which both lists' boxes take once for
        // the group; the caret ends on the row that was last before the last item came, as it would
        // have one row at a time.
        for (end.tail = end.list->items; end.tail && end.tail->next;)
            end.tail = end.tail->next;
        ListItem* caret = nullptr;
        bool failed = false;
        ListItem* searchFrom = nullptr;
        for (ListItem* item : group.items) {
            closeSublist(endBox, end.tail);
            caret = end.tail;
            ListItem* placed = transferItem(transfer, from, nullptr, end, item, &searchFrom);
            if (!placed) {
                failed = true;
                break;
            }
            if (!placed->parent)
                end.tail = placed;
            ++result.transferred;
            result.sourceChanged = result.sourceChanged || !transfer.copy;
        }
        if (fromBox && fromBox != endBox && !transfer.copy)
            syncListBox(*fromBox, from->items);
        if (endBox) {
            syncListBox(*endBox, end.list->items);
            if (caret && isShownIn(*endBox, caret))
                selectOnly(*endBox, caret->listBoxRow);
        }
        computeListTotal(transfer.source.sheet, from);
        computeListTotal(transfer.destination.sheet, end.list);
        if (failed)
            return;
    }
}

}  // namespace

DropResult dropItems(bool copy, const ListPlace& source, const ListPlace& destination, int destinationRow,
                     ItemTransferSet& set) {
    DropResult result;
    int caretRow = source.box ? getCaretIndex(*source.box) : -1;
    bool betweenSheets = source.sheet != destination.sheet;
    bool withAssociated = false;
    if (betweenSheets) {
        if (!sheetsAgree(*source.sheet, *destination.sheet))
            return result;
        if (set.hasAssociated()) {
            int answer = askAssociated(copy);
            if (answer != ResultYes && answer != ResultNo)
                return result;
            withAssociated = answer == ResultYes;
        }
    }
    if (!withAssociated)
        set.dropAssociated();
    ListWindow* overflow = nullptr;
    if (!set.checkCapacity(destination.sheet, destination.list, &overflow)) {
        showMessageBoxHelp("Cannot Drop Items", MsgOk | MsgIconWarning, HelpCannotDrop,
                           "The items may not be dropped here because the capacity of the %s list would be exceeded.",
                           overflow ? overflow->name.c_str() : destination.list->name.c_str());
        return result;
    }
    Landing landing{destination.list, destination.box, nullptr, false};
    if (destinationRow >= 0 && destination.box && destination.box->count() > 0) {
        landing.anchor = rowItem(*destination.box, destinationRow);
        if (!landing.anchor) {
            showMessage("Can't obtain item for item list insertion");
            return result;
        }
        if (const ListItem* sublist = selectedAncestor(set, landing.anchor)) {
            showMessageBox("Drop Not Allowed", MsgOk | MsgIconWarning,
                           "The sublist %s may not be dropped into itself or one of its children.", sublist->name.c_str());
            return result;
        }
    }
    Transfer transfer{copy, source, destination, destinationIds(set, source.sheet, destination.sheet, copy), copy || betweenSheets};

    std::vector<ListItem*> inserted;
    bool failed = false;
    bool associatedHere = false;
    {
        // The selected items move one after the other without their rows; the positions, the
        // totals and the rows of both lists follow once for the whole drop.
        ItemPositionBatch sourcePositions(source.sheet);
        ItemPositionBatch destinationPositions(destination.sheet);
        ListTotalsBatch totals;
        // The variables the items' effects change as they leave and arrive (a base that every
        // 50th item adjusts) are followed by their dependants once, at the end, not once per item;
        // ended before the totals are taken.
        DependantsLater dependants;
        Landing unshown = landing;
        unshown.box = nullptr;
        // A list box that no longer shows its list takes no row: nothing moves (as the insertion of
        // the first item with its rows would have found).
        if (destination.box && destination.box->count() == 0 && destination.list->items && !set.selected().empty()) {
            showMessage("List Inconsistency: %s", set.selected().front()->name.c_str());
            failed = true;
        }
        ListItem* searchFrom = nullptr;
        for (ListItem* item : failed ? std::vector<ListItem*>() : set.selected()) {
            // A check that reads more than the item's own value sees every value as it stands.
            if (item->isSublist() || !checksReadOnlyTheirValue(item)) {
                DependantsLater::catchUp();
                ListTotalsBatch::flush();
            }
            ListItem* placed = transferItem(transfer, source.list, nullptr, unshown, item, &searchFrom);
            if (!placed) {
                failed = true;
                break;
            }
            unshown.anchor = placed;
            inserted.push_back(placed);
        }
        if (source.box)
            syncListBox(*source.box, source.list->items);
        if (destination.box && destination.box != source.box)
            syncListBox(*destination.box, destination.list->items);
        result.transferred = static_cast<int>(inserted.size());
        result.sourceChanged = !copy && result.transferred > 0;
        if (!failed)
            transferAssociated(transfer, set, result, associatedHere);
    }

    if (destination.box && !inserted.empty()) {
        if (associatedHere && destination.box->count() > 0)
            selectOnly(*destination.box, getCaretIndex(*destination.box));
        else if (isShownIn(*destination.box, inserted.back()))
            selectOnly(*destination.box, inserted.back()->listBoxRow);
        // The rows of the dropped items, each run of neighbouring rows as one range.
        std::vector<int> rows;
        for (ListItem* item : inserted)
            if (isShownIn(*destination.box, item))
                rows.push_back(item->listBoxRow);
        std::sort(rows.begin(), rows.end());
        for (size_t start = 0, end = 0; start < rows.size(); start = end) {
            for (end = start + 1; end < rows.size() && rows[end] <= rows[end - 1] + 1; ++end) {
            }
            destination.box->selectRange(rows[start], rows[end - 1]);
        }
    }
    if (source.list != destination.list && !copy && source.box && source.box->count() > 0 && caretRow > 0)
        selectOnly(*source.box, std::min(caretRow, source.box->count() - 1));
    computeListTotal(source.sheet, source.list);
    computeListTotal(destination.sheet, destination.list);
    if (result.transferred > 0)
        markModified(destination.sheet, 1);
    if (result.sourceChanged && betweenSheets)
        markModified(source.sheet, 1);
    return result;
}

DropResult dropSelection(bool copy, const ListPlace& source, const ListPlace& destination, int destinationRow) {
    if (!destination.sheet || !destination.list) {
        showMessage("Internal error: file %s, line %d", "dragdrop", DropTargetErrorLine);
        return {};
    }
    if (!destination.box) {
        showMessage("No list control for dropping.");
        return {};
    }
    if (!source.sheet || !source.list || !source.box)
        return {};
    if (destination.list == source.list && destinationRow >= 0 && destination.box->isSelected(destinationRow))
        return {};
    std::optional<ItemTransferSet> set;
    try {
        set.emplace(source.sheet);
        if (!set->collect(source.sheet, *source.box))
            return {};
    } catch (const std::bad_alloc&) {
        showOutOfMemory();
        return {};
    }
    return dropItems(copy, source, destination, destinationRow, *set);
}

}  // namespace scrivan
