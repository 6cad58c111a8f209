// Finding a sheet's lists, dialogs, fields and items by name, id or variable; an item's display
// name and line, counts of items passing a comparison, and category bonus sums.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/game_system_records.h"
#include "sheet/sheet_records.h"

namespace scrivan {

class RecordWatch;

// What formatItemLine hands to the list-format engine.
constexpr int MaxItemLineColumns = 10;
constexpr size_t MaxItemLineColumnChars = 1024;

inline constexpr std::string_view DefaultCostItemFormat = "%0ln%-5rc%-10rv";
inline constexpr std::string_view DefaultItemFormat = "%0ln%-5rc";

// Operators of compareItemvalue and countItems (0 in countItems: every node counts).
enum ItemValueOperator : int {
    ValueLess = 1,
    ValueLessOrEqual = 2,
    ValueEqual = 3,
    ValueGreaterOrEqual = 4,
    ValueGreater = 5,
};

// ---- lists, dialogs and fields (names without case)

// The first dialog whose name begins with the name (an empty name finds dialog 0). 1 or 0.
int findSheetDialog(FileInfo* sheet, std::string_view name, DialogWindow** dialog = nullptr);
// The dialog by findSheetDialog, then the first field of its chain whose name equals the field
// name; the index is the field's position in the chain from 0. 1 or 0 (0 without a sheet).
int findNamedDialogField(FileInfo* sheet, std::string_view dialogName, std::string_view fieldName,
                         DialogWindow** dialog, int* index, DialogField** field);
DialogField* getDialogField(FileInfo* sheet, std::string_view dialogName, std::string_view fieldName);
// The first list whose name begins with the name; failing that, the first list field (dialogs in
// order) whose own list's name begins with it, returned with its field and dialog.
ListWindow* findList(FileInfo* sheet, std::string_view name, DialogField** field = nullptr,
                     DialogWindow** dialog = nullptr);

// Whether the list's top level holds at least that many items (sublists count as one); counts no
// further than that.
bool listHoldsAtLeast(const ListWindow* list, int count);

// ---- items (depth first; names without case; the first match or null)

// An item of that name; a sublist marked addwholelist counts as an item (compared, not entered)
// unless whole-list sublists are ignored; other sublists are entered.
ListItem* findItem(ListItem* chain, std::string_view name, bool ignoreWholeLists = false);
// findItemById over each list's items, then over the items of each list field.
ListItem* findSheetItemById(FileInfo* sheet, int32_t autoId);
// An item or sublist with that automatic-item id.
ListItem* findItemById(ListItem* chain, int32_t autoId);
// Hands out the sheet's next automatic-item id, the one way every caller gets one: the counter
// (the last id handed out) is raised first, and past any id an item of the sheet already carries
// (a file may hold a counter below its items' ids), so that no two items share an id. 0 without a
// sheet.
int32_t takeNextAutoId(FileInfo* sheet);

// While one lives for a sheet (a run of a script's adds), the sheet's items are followed so that
// what each add asks of the whole sheet takes no walk of it:
// - takeNextAutoId knows a ceiling: no item of the sheet carries an id above it. An id above it is
//   taken without a walk; one at or below it is looked for as without a run.
// - sheetMayHoldItemNamed knows every name an item of the sheet has (a sublist's too): a name it
//   does not know is no item's.
// Both are found by one walk of the sheet when first asked, then follow the ids handed out and the
// items placed meanwhile (noteArrivingItem). An item going or renamed only leaves them knowing more
// than there is, which costs the exact look-up, never a wrong answer. The run lets go of the sheet
// when the sheet is freed. Runs do not nest: an inner one leaves the outer one's in force.
class AddRunLookups {
public:
    explicit AddRunLookups(FileInfo* sheet);
    ~AddRunLookups();
    AddRunLookups(const AddRunLookups&) = delete;
    AddRunLookups& operator=(const AddRunLookups&) = delete;

private:
    int serial_ = 0;  // the run's number while it is the one in force
    std::unique_ptr<RecordWatch> watch_;
};
// An item (with its children) is about to be placed in the sheet. Costs one test without a run for
// the sheet.
void noteArrivingItem(const FileInfo* sheet, const ListItem* item);
// True while a run follows the sheet.
bool addRunFollows(const FileInfo* sheet);
// False only when no item of the sheet has that name (without case), as far as an open run knows;
// true without one.
bool sheetMayHoldItemNamed(const FileInfo* sheet, std::string_view name);
// With a data-sheet id, findItemByNameAndDsid first; otherwise or failing that, findItem.
ListItem* findItemFromDataSheet(ListItem* chain, std::string_view name, std::string_view dataSheetId,
                                bool ignoreWholeLists = false);
// An item (not a sublist) whose name and data-sheet id equal.
ListItem* findItemByNameAndDsid(ListItem* chain, std::string_view name, std::string_view dataSheetId);
// An item whose data-sheet id equals and whose original name (its name without one) equals.
ListItem* findItemByOriginal(ListItem* chain, std::string_view name, std::string_view dataSheetId);
// An item whose original name or name equals; addwholelist sublists count as items.
ListItem* findItemByAnyName(ListItem* chain, std::string_view name);
ListItem* findItemByVarName(ListItem* chain, std::string_view variableName);

// ---- item texts and values

// What a running text filter shows the item fields: the sheet filtered, the option at which its
// option loop stands (none outside one) and its alias switch. The filter engine sets it for its
// run (runs do not nest); with none set, there is no current option and aliases are off.
struct FilterFieldState {
    FileInfo* sheet = nullptr;
    ItemOption* option = nullptr;
    bool useAliases = false;
};
// Returns the state that was set before.
const FilterFieldState* setFilterFieldState(const FilterFieldState* state);
const FilterFieldState* filterFieldState();

// The name, or with an alias: the name with every whole word of a differing original name
// replaced by the alias (the plain name when nothing was replaced), else the alias. At most
// size - 1 characters.
std::string itemDisplayName(const ListItem* item, size_t size = MaxItemLineColumnChars);

// The list-format engine's layout of one line: the column texts of the item in the format.
// Returns the number of columns (0 or less on failure).
using ListLineFormatter = int (*)(FileInfo* sheet, GameSystem* system, ListItem* item, std::string_view format,
                                  int maxColumns, size_t columnTextChars, bool displayNames,
                                  std::vector<std::string>& columns);
// Installed by the list display; returns the one installed before.
ListLineFormatter setListLineFormatter(ListLineFormatter formatter);
// The display format of the item: its own, else that of the list holding its top-most parent,
// else the default for an item with or without a cost formula.
std::string itemLineFormat(const ListItem* item);
// The display line: the columns of the format joined by TAB, cut to size - 1 characters. 1, or 0
// when no list-format engine is installed or it fails.
int formatItemLine(ListItem* item, std::string& line, size_t size);

// The item's value (its level with a cost formula, else its total cost) against the integer.
// Another operator shows "error in compareItemvalue" and gives false.
bool compareItemvalue(const ListItem* item, int op, int32_t value);
// The nodes of the tree (sublists and their children included), except the one left out, that
// pass the comparison (every node for operator 0) and, with a category, are in it.
int countItems(ListItem* chain, const ListItem* leaveOut, const char* category, int op, int32_t value);
// The sum of the list's category bonuses whose category is in the ";"-separated list; 0 when
// there is no such list.
float sumListValues(FileInfo* sheet, std::string_view listName, std::string_view categoryList);

// ---- categories

// True when an entry of the ";"-separated list (a leading "*" ignored, 127 characters kept)
// equals the name (a leading "*" ignored) without case.
bool inCategoryList(std::string_view categoryList, std::string_view name);
// True when the item's category list, or that of one of its options, holds the name.
bool itemInCategory(const ListItem* item, std::string_view name);

// The sheet's copy of a data-sheet definition that could not be made and that the text (a formula)
// names, or null: what fails in the text then fails for that definition's fault.
const Definition* failedDataSheetDefinition(const FileInfo& sheet, std::string_view text);
// Where a data sheet's definition was read: "file, line N", the file alone, or empty.
std::string definitionSource(const FileInfo& sheet, const Definition& definition);

}  // namespace scrivan
