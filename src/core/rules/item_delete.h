// The list commands Clear and Delete Item: the selected rows of a list box deleted together with
// the items they added automatically when the user says so, as one undoable deletion.
#pragma once

#include <utility>
#include <vector>

namespace scrivan {

class ListBox;
struct FileInfo;
struct HostWindow;
struct ListItem;
struct ListWindow;

// What a deletion takes: the selected items in row order (a row inside a selected sublist goes
// with it) and, list by list in the sheet's order, the items they added automatically anywhere in
// the sheet (and those added by these, children before their sublists).
struct DeleteSelection {
    std::vector<ListItem*> selected;
    std::vector<std::pair<ListWindow*, std::vector<ListItem*>>> associated;
};
DeleteSelection collectDeleteSelection(FileInfo* sheet, ListBox& box);

// Deletes the list box's selected rows: with associated items the "Delete Associated Items?"
// question (Yes also deletes them, No leaves them, Cancel deletes nothing), then every removed item
// goes, with its place, into one record of the sheet's undo stack and the sheet is marked modified.
// An item that cannot be unlinked ("Can't cut item from list") ends the deletion; what was removed
// before it is still undoable.
void deleteItems(HostWindow* window, FileInfo* sheet, ListWindow* list, ListBox* box);

}  // namespace scrivan
