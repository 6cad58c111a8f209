// The list commands Clear and Delete Item: the selected rows of a list box deleted together with
// the items they added automatically when the user says so, as one undoable deletion.
#pragma once

namespace scrivan {

class ListBox;
struct FileInfo;
struct HostWindow;
struct ListWindow;

// Deletes the list box's selected rows (a row inside a selected sublist goes with it): with
// associated items the "Delete Associated Items?" question (Yes also deletes them, No leaves them
// where they are, Cancel deletes nothing), then every removed item goes, with its place, into one
// record of the sheet's undo stack, and the sheet is marked modified. An item that cannot be
// unlinked ("Can't cut item from list") ends the deletion; what was removed before it is still
// undoable.
void deleteItems(HostWindow* window, FileInfo* sheet, ListWindow* list, ListBox* box);

}  // namespace scrivan
