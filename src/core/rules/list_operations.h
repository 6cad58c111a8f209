// The list operations over a shown list: inserting after the current row of its list box, adding an
// item chosen in Select Item (automatic items, edit dialog, script, Cancel removing all of it),
// deleting rows with the items they added, running an item's edit dialog, and the selection context
// that Select Item works from.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace scrivan {

class ListBox;
struct FileInfo;
struct GameSystem;
struct HostWindow;
struct ListItem;
struct ListWindow;
struct MasterList;

// A list and the list box that shows it (none: the list is not shown).
struct ListPlace {
    FileInfo* sheet = nullptr;
    ListWindow* list = nullptr;
    ListBox* box = nullptr;
};

// Inserts the item after the row (an open sublist at the row takes it as its first child; a row
// below 0 puts it first), sets its level and selects its row; the row becomes the item's row.
// 1, or 0 ("Internal error in insert element: %s", "List Inconsistency: %s").
int insertListElement(const ListPlace& place, int& row, ListItem* item);

// Deletes the item (its open sublist closed first) and its row; with automatic items, those it
// added go too when it is marked "deleteauto". The rows of every shown list follow. 1, or 0.
int deleteListRow(const ListPlace& place, ListItem* item, bool withAutoItems);
// True when some item of the sheet names the item (or an item it added) as its automatic parent.
bool hasAssociatedItems(FileInfo* sheet, const ListItem* item);
// Deletes the items; with associated items, what each of them added in any list goes too.
// 1, or 0 when an item could not be deleted.
int deleteItems(const ListPlace& place, const std::vector<ListItem*>& items, bool withAssociated);

// What the item edit dialogs read: the place and row of the item being edited, the item, a value
// given by the caller, and the flag the dialog sets when it changed the sheet.
struct ItemEditContext {
    FileInfo* sheet = nullptr;
    ListWindow* list = nullptr;
    ListBox* box = nullptr;
    int row = -1;
    ListItem* item = nullptr;
    int value = 0;
    bool changed = false;
    bool centre = false;
    HostWindow* owner = nullptr;
};
// The dialog results.
constexpr int EditDialogFailed = 0;
constexpr int EditDialogOk = 1;
constexpr int EditDialogCancel = 2;
// Runs the edit dialog for the context's item (the interface installs it); EditDialogOk, Cancel or
// Failed.
using ItemEditDialogRunner = int (*)(ItemEditContext& context);
ItemEditDialogRunner setItemEditDialogRunner(ItemEditDialogRunner runner);
// The context of the edit running now (nested edits save and restore it).
ItemEditContext& itemEditContext();

// Runs the item's edit dialog over the window; OK binds the item's variables to it again, repaints
// its row and marks the sheet modified when the dialog changed it. cancelled tells whether the dialog
// was cancelled. 1, or 0 when no dialog could be run ("Insufficient memory.").
int modifyListItem(const ListPlace& place, int row, ListItem* item, bool* cancelled, int value = 0,
                   HostWindow* owner = nullptr);

// Where Select Item adds the items chosen: the last selection's owner, sheet, list, list box, row
// and category, the master list shown, and how many selections are running.
struct SelectItemContext {
    HostWindow* owner = nullptr;
    FileInfo* sheet = nullptr;
    ListWindow* list = nullptr;
    ListBox* box = nullptr;
    int row = -1;
    std::string category;
    MasterList* master = nullptr;
    bool windowOpen = false;
    int nesting = 0;
};
SelectItemContext& selectItemContext();
// Forgets the sheet (and its list box) when the context names it.
void forgetSelectionSheet(FileInfo* sheet);
// Makes the selection and edit contexts let go of a sheet or master list as it is freed (once).
void watchSelectionRecords();
// Forgets the list box and its owner window when the context names that list box (it is going).
void forgetSelectionBox(const ListBox* box);

// Adds a detached item chosen for the selection context after its list box's current row: its
// automatic items, then its edit dialog; a cancel there deletes it with all it added and leaves the
// sheet's modified flag as it was; otherwise its script runs. 1, or 0 on failure.
int addSelectedItem(ListItem* item, bool* cancelled);

// What Select Item, Insert Sublist and Select from Master List (commands 1101, 1102, 1105) do next.
enum class SelectionStep {
    Done,           // nothing more (added at once, or cancelled)
    OpenWindow,     // open (or activate) the Select Item window on the master list
    AskCategory,    // ask for a master list with the "SelectCategory" dialog, then open the window
    Failed,
};
struct SelectionPlan {
    SelectionStep step = SelectionStep::Failed;
    MasterList* master = nullptr;
    bool reopen = false;  // the window has to be made anew (another category)
};
// Sets the selection context and decides: Insert Sublist adds an "Untitled" sublist; otherwise the
// master list named by the category (the row's parent's first category, an open sublist's own, else
// the list's), and one holding a single plain item adds a copy of it at once.
SelectionPlan planSelection(HostWindow* owner, const ListPlace& place, int row, int command,
                            std::string_view categoryName);
// The step after a master list is known (found by category, or chosen in "SelectCategory") for the
// selection context that planSelection set: one holding a single plain item adds a copy of it at
// once (Done); any other opens the Select Item window on it.
SelectionPlan planChosenMaster(MasterList* master, bool reopen);
// Adds a copy of the master item for the context (reference resolution and duplicates are the
// window's): the copy's original category is the master list's name when it differs from the list's
// category; an automatic parent handed over while the item's requirements were satisfied
// (selectionHandOver) becomes the copy's and is used up. 1 added, 0 failed or cancelled (cancelled set).
int addMasterItemCopy(const ListItem* master, const MasterList& masterList, bool* cancelled);
// The first top-level item count of the list has reached its maximum ("maxitems"; 0: no maximum).
bool listAtMaximum(const ListWindow& list);
// The number of top-level items of the list.
int topLevelItemCount(const ListWindow& list);

}  // namespace scrivan
