// Adding items to a sheet's lists and deleting them with the items they added automatically: the
// model side of the list operations. The shell keeps the list boxes; here a list is a chain of items.
#pragma once

#include <string>
#include <string_view>

namespace scrivan {

struct FileInfo;
struct ListItem;
struct ListWindow;

// One item being added with its automatic items, innermost first; nodes live on the stack. An item
// that names itself again through its automatic items is refused.
struct AddItemChain {
    const AddItemChain* previous = nullptr;
    std::string_view name;
    const ListWindow* list = nullptr;
};

// One addition brings at most this many items with it, and nests at most this deep; past that it
// fails as a recursive addition would.
constexpr int MaxItemsPerAddition = 5000;
constexpr int MaxAdditionDepth = 64;

// While one lives, the chains an insertion or removal changes are not renumbered one by one: when
// the outermost batch ends, every chain of the sheets it was made for is renumbered once, so that a
// batch of many items costs one pass. Only those sheets' lists may change while it lives.
class ItemPositionBatch {
public:
    explicit ItemPositionBatch(FileInfo* sheet);
    ~ItemPositionBatch();
    ItemPositionBatch(const ItemPositionBatch&) = delete;
    ItemPositionBatch& operator=(const ItemPositionBatch&) = delete;
};

// The current row of a list that is shown: new items go after its item, and the row moves on to each
// item inserted. A row without an item stands above the first row (the item goes to the top).
struct ListCursor {
    ListItem* row = nullptr;
    // An open sublist at the row takes the item as its next sibling, not as its first child.
    bool afterRow = false;
};

// Inserts the item after the cursor's row: an open sublist at the row receives it as its first
// child (unless the cursor says after the row), any other item as its next sibling; no row puts it first in the list. Its level is then set
// from its level text (quietly, effects applied, no first check) and snapped to a valid level when it
// has a cost variable and a check. The cursor moves to the item. 1, or 0 (message shown).
int insertListElement(FileInfo* sheet, ListWindow* list, ListCursor& cursor, ListItem* item);

// addItemToList without a cursor, parent or automatic items, for an item that goes straight after
// the tail, the last top-level item of the list: the chain is not walked to find its end. Without
// such a tail it is addItemToList itself.
int appendListItemAfter(FileInfo* sheet, ListWindow* list, ListItem* tail, ListItem* item);

// Adds a detached item to the list (or, with a parent, to the parent's children): after the cursor's
// row when a cursor is given, else at the end. With automatic items, those of the item are added too
// (processAutoItems). 1 when the item stands in the list. 0 when it was refused or its automatic items
// failed or were cancelled (cancelled set when given): the item is then not in any list (what it had
// added is deleted again, its effects are removed) and the caller still owns it (discardItem).
int addItemToList(FileInfo* sheet, ListWindow* list, ListCursor* cursor, ListItem* item, ListItem* parent,
                  const AddItemChain* chain, bool withAutoItems, bool* cancelled = nullptr);

// Takes the item out of its chain: the delete hook is called, its effects are removed (for a
// sublist those of every item below it too), its symbols deleted and the items that refer to it set
// again. With both flags, an item marked "deleteauto" that has an automatic-item id also deletes the
// items it added, in every list and list field of the sheet, and the items those added (the outermost
// deletion only). 1, or 0 when the item is not in the chain it names. previous, when given, is taken
// for the item's predecessor in its chain if its next link is the item (the chain is not walked).
int unlinkListItem(FileInfo* sheet, ListWindow* list, ListItem* item, bool withAutoItems, bool processAutoItems,
                   ListItem* previous = nullptr);

// unlinkListItem, then the totals of the item's former place; the item is handed to the caller when
// detached is given (its next link cleared), else freed. 1, or 0 ("Can't delete item in list").
int deleteListItem(FileInfo* sheet, ListWindow* list, ListItem* item, ListItem** detached, bool withAutoItems,
                   bool processAutoItems);

// Deletes the item with every item it added automatically, as a cancelled addition does ("deleteauto"
// is set on it first). 1, or 0.
int deleteItemWithAutoItems(FileInfo* sheet, ListWindow* list, ListItem* item);

// Frees an item that is in no list, with what the value engine keeps for it and its descendants.
void discardItem(ListItem* item);

// Clears the item's value-set flag and deletes its variable and cost symbols from the sheet's table
// (their change callbacks first), throughout a sublist's tree.
void releaseItemSymbols(FileInfo* sheet, ListItem* item);

// Makes every descendant of the sublist belong to it: parent, depth, position, sheet; no list.
void relinkSublist(FileInfo* sheet, ListItem* sublist);

// The first sublist, depth first, whose name equals the name without case; null when none.
ListItem* findSublistByName(ListItem* chain, std::string_view name);
// The list that holds the item or its nearest ancestor with a list; null when none.
ListWindow* listOfItem(const ListItem* item);
// The item chain of that list; null when the item is in none.
ListItem* listItemsOf(const ListItem* item);

// Runs an item's script through the script layer on the item's own sheet (the given one only for
// an item that has none yet). 1 without a script. Until the script
// layer installs its runner, a script cannot be run: 0.
using ItemScriptRunner = int (*)(FileInfo* sheet, ListItem* item, const std::string& script);
ItemScriptRunner setItemScriptRunner(ItemScriptRunner runner);
int runItemScript(FileInfo* sheet, ListItem* item);

}  // namespace scrivan
