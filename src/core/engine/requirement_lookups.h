// The sheet look-ups that requirements and selection rules read through: lists, dialog fields and
// items by name, item values compared with a number, item counts and category membership.
#pragma once

#include <string_view>

namespace scrivan {

struct FileInfo;
struct ListWindow;
struct ListItem;
struct DialogField;
struct DialogWindow;
struct GameSystem;
struct MasterList;

namespace reqlookup {

// The first list whose name begins with the name, else the first list field (over the dialogs in
// order) whose list's name begins with it, with that field and its dialog; null when none.
ListWindow* findList(FileInfo* sheet, std::string_view name, DialogField** field = nullptr,
                     DialogWindow** dialog = nullptr);
// The first dialog whose name begins with the dialog name and, in it, the first field whose name
// equals the field name; false when there is none.
bool findNamedDialogField(FileInfo* sheet, std::string_view dialogName, std::string_view fieldName,
                          DialogWindow** dialog, DialogField** field);
// The first item whose original name or name equals (sublists that add as a whole count as items,
// other sublists are descended); null when none.
ListItem* findItemByAnyName(ListItem* chain, std::string_view name);
// The first item of that name and data-sheet id (first four bytes), else of that name alone.
ListItem* findItemFromDataSheet(ListItem* chain, std::string_view name, std::string_view dataSheetId);
// The item's value (its level with a cost formula, else its total cost) against the number by the
// operator 1 to 5; another operator shows "error in compareItemvalue" and gives false.
bool compareItemvalue(const ListItem* item, int op, int value);
// Items of the tree (sublists included) other than leaveOut that pass the comparison (operator 0:
// all), in the category when one is given.
int countItems(const ListItem* chain, const ListItem* leaveOut, const char* category, int op, int value);
// The ";"-separated category list holds the name (a leading "*" ignored on both sides).
bool inCategoryList(std::string_view categories, std::string_view name);
// The item's own categories or those of one of its options hold the name.
bool itemInCategory(const ListItem* item, std::string_view name);
// The master list of that name, compared without case; null when none.
MasterList* findMasterList(GameSystem* gameSystem, std::string_view name);

}  // namespace reqlookup
}  // namespace scrivan
