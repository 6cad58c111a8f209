// The copies that carry a character from one sheet into a sheet of another template: items with
// their options matched against the destination's master lists and option lists, special option
// values converted between kinds, lists, dialog field values, script-added variables and the
// sheet's own data. Each returns non-zero on success and 0 after its message.
#pragma once

#include <string>

namespace scrivan {

struct DialogField;
struct DialogWindow;
struct FileInfo;
struct ItemOption;
struct ListItem;
struct ListTarget;
struct MasterList;

// How an operation reports: through the script error report (with file and line), or as a plain
// message box (copyall's dialogs).
enum class ConversionReport { Script, Plain };

// Copies the source option onto the destination item: its same-named counterpart takes or converts
// the value, or a copy is appended. With reapply the item's effects are taken back first and applied
// again at the end.
int copyOptionInto(FileInfo* source, FileInfo* destination, ListItem* sourceItem, ListItem* destinationItem,
                   ItemOption* sourceOption, bool reapply);
// Carries a choice, switch or fill-in value into the destination option of its kind.
void convertOptionValue(FileInfo* destination, ListItem* destinationItem, ItemOption* destinationOption,
                        const ItemOption& sourceOption);
// The master-list item that corresponds to the source item (the item itself when it is generic).
ListItem* findCounterpart(FileInfo* destination, MasterList* master, ListItem* sourceItem);

// Appends to the target list (under the parent when given) the item made from the source item's
// counterpart; with children a sublist brings copies of its children. The new item, or null.
ListItem* copyItemInto(MasterList* master, FileInfo* destination, const ListTarget& target, ListItem* parent,
                       FileInfo* source, ListItem* sourceItem, bool withChildren);
// Deletes the target chain's items named as a source item is, then appends a copy of each source item.
int copyItemChain(MasterList* master, FileInfo* destination, const ListTarget& target, ListItem* parent,
                  FileInfo* source, ListItem* sourceChain);

int copyAllLists(FileInfo* destination, FileInfo* source);
int copyScriptVariables(FileInfo* destination, FileInfo* source);
int copySheetData(FileInfo* destination, FileInfo* source);
void copyDataSheetRefs(FileInfo* source, FileInfo* destination);
int copyNamedDialog(FileInfo* source, FileInfo* destination, DialogWindow* sourceDialog, const std::string& dialogName);
int copyAllDialogs(FileInfo* destination, FileInfo* source);
int copyDlgItem(FileInfo* destination, FileInfo* source, DialogField* sourceField, DialogWindow* destinationDialog,
                int fieldIndex, DialogField* destinationField, ConversionReport report);

}  // namespace scrivan
