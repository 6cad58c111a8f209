// Cut, Copy and Paste of list items through the program's clipboard: the held item or transfer set,
// the questions about associated items, game systems, duplicates, capacity and requirements.
#pragma once

#include <memory>

namespace scrivan {

class ItemTransferSet;
class ListBox;
struct FileInfo;
struct ListItem;
struct ListWindow;

// The help contexts of the questions.
constexpr int HelpAssociatedItems = 207;
constexpr int HelpDifferentGameSystem = 204;
constexpr int HelpCannotPaste = 206;

// Asks "Cut Associated Items?" or "Copy Associated Items?": ResultYes, ResultNo or ResultCancel.
int askAssociatedItems(bool cut);

// Takes the set's items out of their lists (the associated ones too when asked, else they stay) and
// puts the set on the clipboard, which then owns it. Nothing is removed when the clipboard cannot
// be opened; when a removal or the put fails, every item goes back where it was. 1 on success.
int cutItems(FileInfo* sheet, ListWindow* list, ListBox* box, std::unique_ptr<ItemTransferSet> set,
             bool withAssociated);
// Replaces the set's items by copies and puts the set on the clipboard. 1; 0 when a copy or the put
// failed (the copies are freed, the sheet's items untouched).
int copyItems(FileInfo* sheet, ListWindow* list, ListBox* box, std::unique_ptr<ItemTransferSet> set,
              bool withAssociated);
// Pastes what the clipboard holds after the caret row (which moves to the last item inserted): the
// number of items inserted, or -1 after "Can't open clipboard" (nothing of the program's on it).
int pasteItems(FileInfo* sheet, ListWindow* list, ListBox* box, int& row);

// The one-item forms: the item taken out of its list (its automatic-item ids cleared) or a copy of it
// is put on the clipboard as a single item. 1; 0 on failure, when the item is back in its place or
// the copy freed.
int cutItem(FileInfo* sheet, ListWindow* list, ListBox* box, int row, ListItem* item);
int copyItemToClipboard(FileInfo* sheet, ListWindow* list, ListBox* box, int row, ListItem* item);

// Puts one detached item, or a set, on the clipboard. 1: the clipboard owns it (the set pointer is
// then empty); 0 after "Can't open clipboard": the caller still owns it.
int putClipboardItem(ListItem* item);
int putClipboardItems(std::unique_ptr<ItemTransferSet>& set);
// A new copy of the held single item (the caller owns it), or null when none is held or the
// clipboard cannot be opened.
ListItem* getClipboardItem();

// Shows the requirements of an item about to be pasted whose requirements fail ("CheckReq" on);
// true when the user accepts it. The program installs its dialog; without one the item is refused.
using PasteRequirementsPrompt = bool (*)(FileInfo* sheet, ListWindow* list, ListItem* item);
PasteRequirementsPrompt setPasteRequirementsPrompt(PasteRequirementsPrompt prompt);

}  // namespace scrivan
