// Deleting the selected rows of a list box as one undoable change.
#include "rules/item_delete.h"

#include <vector>

#include "base/list_box.h"
#include "base/message_style.h"
#include "base/messages.h"
#include "rules/item_transfer.h"
#include "rules/item_undo.h"
#include "rules/list_view.h"

namespace scrivan {
namespace {

// Takes the items out of the list, keeping their parents for the undo record; what was taken joins
// the entries even when a later one fails. False after "Can't cut item from list".
bool removeInto(FileInfo* sheet, ListWindow* list, ListBox* box, const std::vector<ListItem*>& items,
                std::vector<RemovedItem>& entries) {
    std::vector<RemovedPlace> places;
    int removed = removeItemsFromList(sheet, list, box, items, false, &places, true);
    for (const RemovedPlace& place : places)
        entries.push_back({list, box, place.item, place.path});
    return removed != 0;
}

}  // namespace

void deleteItems(HostWindow* window, FileInfo* sheet, ListWindow* list, ListBox* box) {
    if (!sheet || !list || !box)
        return;
    ItemTransferSet set(sheet);
    if (!set.collect(sheet, *box))
        return;
    if (set.hasAssociated()) {
        int answer = showMessageBoxHelp("Delete Associated Items?", MsgYesNoCancel | MsgIconQuestion, 207, "%s",
                                        "Do you wish to delete the associated items as well?\r\n\r\nClick Yes to "
                                        "also delete the items added by this item to other lists. Click No to "
                                        "delete only the selected items.");
        if (answer != ResultYes && answer != ResultNo)
            return;
        if (answer == ResultNo)
            set.dropAssociated();
    }
    std::vector<RemovedItem> entries;
    bool removed = removeInto(sheet, list, box, set.selected(), entries);
    for (const ItemTransferSet::AssociatedList& associated : set.associated()) {
        ListBox* otherBox = nullptr;
        ListWindow* other = removed ? findListWindow(sheet, associated.listName, &otherBox) : nullptr;
        removed = other && removeInto(sheet, other, other == list ? box : otherBox, associated.items, entries);
    }
    if (!entries.empty())
        pushItemsDelete(window, sheet, entries);
    refreshListViews(sheet);
}

}  // namespace scrivan
