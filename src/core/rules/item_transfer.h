// Moving items between lists and sheets: the transfer set (the items of a selection with the items
// they added automatically elsewhere), taking items out of a list and putting them back, finding a
// list with its list box, and appending an item at the end of a list.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_set>
#include <string>
#include <string_view>
#include <vector>

namespace scrivan {

class ListBox;
struct DialogField;
struct DialogWindow;
struct FileInfo;
struct ListItem;
struct ListWindow;

// The items of one transfer with their associated items.
//
// Who owns the items, by state:
// - Collected: the arrays point at the sheet's own items; the sheet owns them and the set frees
//   nothing.
// - Detached (after a cut took them out of their lists) or Copies (after makeCopies): the set owns
//   them. Each is a tree on its own with no sheet, list, symbol or next link, so that the set outlives
//   the sheet it came from. freeItems or the destructor frees them, once.
// - On the clipboard (putClipboardItems succeeded): the clipboard owns the set and deletes it (with
//   its items) when its held copy is freed. Nobody else frees or changes it.
// - Pasted: a paste works on a clone of the held set (which another program may free meanwhile) and
//   hands each item it inserts to the destination sheet (release); what it did not insert is freed
//   with the clone. The held set stays as it was.
// Failure paths: a copy that fails frees the copies made so far and leaves the set Collected; a cut
// whose removal or put fails puts the removed items back at their former places
// (restoreRemovedItems) and the set lets go of them; an item that cannot be put back is freed, once.
class ItemTransferSet {
public:
    enum class Ownership { Collected, Detached, Copies };
    struct AssociatedList {
        std::string listName;
        std::vector<ListItem*> items;
    };

    explicit ItemTransferSet(const FileInfo* source);
    ~ItemTransferSet();
    ItemTransferSet(const ItemTransferSet&) = delete;
    ItemTransferSet& operator=(const ItemTransferSet&) = delete;

    // Fills the set from the list box's selection (a child of a selected sublist travels inside it)
    // and collects the associated items of the sheet. 1 when something was collected; 0 for no
    // selection or a single-selection list box.
    int collect(FileInfo* sheet, const ListBox& box);
    // Fills the set from items of the sheet given in list order (drops, moves), with the associated
    // items; items inside another given sublist are passed over. 1 when something was collected.
    int collectItems(FileInfo* sheet, const std::vector<ListItem*>& items);
    // Forgets the associated items (they stay where they are, or are freed when the set owns them).
    void dropAssociated();
    // Frees every item of the set when it owns them, and empties it; nothing otherwise.
    void freeItems();
    // 1 when every item fits the destination list and the associated lists of the destination sheet;
    // else 0 with the list that would overflow. Associated items whose list the sheet lacks, or whose
    // list is the destination list, count against the destination list.
    int checkCapacity(FileInfo* destination, ListWindow* list, ListWindow** overflow) const;
    // Fills the id map for every automatic-item id of the set (the items' descendants too): kept in
    // the sheet the set came from unless another item of it carries the id, else renewed through
    // takeNextAutoId.
    void renumberIds(FileInfo* destination);
    bool isSelected(const ListItem* item) const;

    // Replaces every item by a detached copy (no sheet, list, parent, next or symbols; a copy without
    // an original category gets its list's category). 1; 0 when a copy failed: the copies made are
    // freed and the set still points at the sheet's items.
    int makeCopies(FileInfo* sheet, ListWindow* list);
    // A set of its own copies of an owning set's items, with the same source and id map: what a paste
    // works on, so that the held set may go (another program takes the clipboard while a question
    // is open) without harm. Null when a copy failed (nothing is left allocated).
    std::unique_ptr<ItemTransferSet> clone() const;
    // Takes the item out of the set; the caller owns it now. False when the set does not hold it.
    bool release(ListItem* item);
    // The same for many items at once (those the set holds), in one pass.
    void release(const std::vector<ListItem*>& items);
    // The set owns its items from now on (a cut detached them).
    void adoptDetached() { ownership_ = Ownership::Detached; }
    // The set lets go of its items without freeing them (they went back to a sheet).
    void releaseItems();

    int32_t sourceSheetId() const { return sourceSheetId_; }
    Ownership ownership() const { return ownership_; }
    const std::vector<ListItem*>& selected() const { return selected_; }
    const std::vector<AssociatedList>& associated() const { return associated_; }
    bool hasAssociated() const { return !associated_.empty(); }
    // Old automatic-item id -> the id it carries in the destination (0 until renumbered).
    const std::map<int32_t, int32_t>& idMap() const { return idMap_; }
    // The destination id of the old id; 0 when the map has none.
    int32_t mappedId(int32_t oldId) const;

private:
    void noteIds(ListItem* item);
    void collectAssociated(FileInfo* sheet);
    bool travelsWithSet(const ListItem* item) const;
    bool joinAssociated(ListWindow& list, ListItem* item);

    int32_t sourceSheetId_ = 0;
    Ownership ownership_ = Ownership::Collected;
    std::vector<ListItem*> selected_;
    std::vector<AssociatedList> associated_;
    std::map<int32_t, int32_t> idMap_;
    std::unordered_set<const ListItem*> members_;  // every item of both kinds of array
};

// Where a removed item stood: its list, parent sublist and the sibling before it when it was taken,
// whether it was an open sublist, and (when asked for) its path in the list at that moment
// (itemPath), the items taken before it already out.
struct RemovedPlace {
    ListItem* item = nullptr;
    ListWindow* list = nullptr;
    ListItem* parent = nullptr;
    ListItem* previous = nullptr;
    bool open = false;
    std::vector<int32_t> path;
};

// Takes the items out of the list (and its list box, when there is one): open sublists closed first,
// each unlinked without its automatic items, its former place's totals updated, a missing original
// category set to the list's; with forgetParents its parent and list are cleared. The caret row stays
// on its item, or on the row where the caret item was (at most the last). Each removal is recorded in
// places when given, in order (with its path when asked). 1; 0 after "Can't cut item from list" (the
// items before it stay out). Each item's predecessor is looked for from the last one found (from
// searchFrom, a live item, for the first), and from the head of its chain only when it is not met
// there: items in list order are taken out in one walk, not one walk each.
int removeItemsFromList(FileInfo* sheet, ListWindow* list, ListBox* box, const std::vector<ListItem*>& items,
                        bool forgetParents, std::vector<RemovedPlace>* places = nullptr, bool withPaths = false,
                        ListItem* searchFrom = nullptr);
// Puts removed items back at their places, the last removed first, and brings the shown lists in
// line. Each item put back is cleared from places; 1 when all went back.
int restoreRemovedItems(FileInfo* sheet, std::vector<RemovedPlace>& places);

// The list box that shows a list (a list window's, or a dialog list field's control); the program
// installs the finder. Without one, or for a list not shown, none.
using ListBoxFinder = ListBox* (*)(const ListWindow* list);
ListBoxFinder setListBoxFinder(ListBoxFinder finder);
ListBox* listBoxOf(const ListWindow* list);

// The list of that name (findList) with its list box (none when not shown) and, for a dialog's
// list field, the dialog and the field; null after "Cannot find list window: %s".
ListWindow* findListWindow(FileInfo* sheet, std::string_view name, ListBox** box, DialogWindow** dialog = nullptr,
                           DialogField** field = nullptr);

// Adds a detached item after the last top-level item (closing it first when it is an open sublist),
// without automatic items, and shows it in the list box when given. 1; 0 when it was refused (the
// caller still owns the item). Without a list box, last may name the item appended just before
// (still the last top-level item), which spares the walk to the end.
int appendItemToList(FileInfo* sheet, ListWindow* list, ListBox* box, ListItem* item, ListItem* last = nullptr);

// A detached copy of the item (a sublist with its children) that keeps its automatic-item ids; one
// without an original category gets the category given. Null when a copy failed.
ListItem* copyForTransfer(const ListItem* item, std::string_view category);

// Clears the sheet, list and symbol links of the item and of everything below it, and its own next
// link and parent: a tree that no sheet holds.
void detachItemTree(ListItem* item);

}  // namespace scrivan
