// The sheet model's records and the functions where their ownership ends: the free functions of
// items, options, lists, dialogs, definitions, sheets and game systems, and the creation stamp.
// Every free function accepts null and then does nothing. None recurses per chain element. Each
// announces the record going (base/record_notice.h) before it frees anything: items, a list's
// items, master lists, a game system's contents and sheets.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "sheet/game_system_records.h"
#include "sheet/sheet_records.h"

namespace scrivan {

// ---- creation stamp

// "created" when the clock cannot be read.
constexpr const char* FallbackCreatedStamp = "01/01/1997 01:00:00";

// "%02d/%02d/%04d %02d:%02d:%02d" (month, day, year, hour, minute, second) of a local time; the
// fallback stamp for none.
std::string formatCreatedStamp(const std::tm* localTime);
// Stamps the record's "created" with the current local time.
void stampCreated(FileInfo& sheet);

// ---- items and options

// Frees every text, the options and the alternate formats of the item; its children (with their
// own children) only for a sublist and only when asked.
void freeItemContents(ListItem* item, bool withChildren);
// Layers that keep records beside an item (the item value engine) or pointers to it (a script run)
// register how they drop them; the hook runs for every item before its record goes, so nothing
// outlives its item. Setting a hook returns the one before it, which the new hook calls in turn.
using ItemReleaseHook = void (*)(const ListItem* item);
ItemReleaseHook setItemReleaseHook(ItemReleaseHook hook);
// Sets the item's evaluated level; a text is copied into the item's own level string.
void setItemLevelValue(ListItem& item, const TypedValue& value);
// freeItemContents, then the record.
void freeItem(ListItem* item, bool withChildren);
// Frees a chain of items (each with its children) by walking `next`.
void freeItemChain(ListItem* chain);
// Frees each item with its children, then empties the array.
void freeItemArray(std::vector<ListItem*>& items);

void freeOption(ItemOption* option);
void freeOptionList(ItemOption* chain);

// A folder frees its name and all its children; an option its texts; then the record.
void freeOptionListNode(OptionListNode* node);
// Frees a chain of option-list nodes with their subtrees.
void freeOptionListNodes(OptionListNode* chain);
// Inserts the node after every node whose name is less than or equal to its name, without case,
// so that equal names keep their order of arrival. Returns the node's position.
int insertOptionListNode(OptionListNode*& chain, OptionListNode* node);

// ---- lists and dialogs

// Removes the variables of every item and the total variable from the sheet's table (none while
// the sheet closes: its table goes whole), then frees every item with its children, the category
// bonuses, the header, the three check texts, the display format, the help text and the alternate
// formats. The list keeps its name, prompts, font and placement, so a list can go while its sheet
// stays open.
void freeListWindowContents(ListWindow* list);

// Frees the field's texts, then what its kind holds: a list field's ListWindow, an editable
// variable's format and formula, a combo box's entries, a picture's bytes, a button's image names,
// a bitmap field's names.
void freeDialogField(DialogField* field);
// Frees a chain of fields: first each field's variable is removed from the sheet's table (none
// without a sheet or while it closes), a list field's total variable among them, then the fields.
void freeDialogFields(FileInfo* sheet, DialogField* chain);
// Empties a dialog's font list.
void freeDialogFonts(std::vector<DialogFont>& fonts);
// Frees the four check texts, help, skin name, the font list and the fields (chain cleared).
void freeDialogWindow(FileInfo* sheet, DialogWindow* dialog);

// ---- definitions and data files

void freeDefinition(Definition* definition);
void freeDefinitionList(Definition* chain);
void freeDataFileRefs(DataFileRef* chain);

// ---- game systems

void freeOpenDataSheets(OpenDataSheet* chain);
// The rules layer owns the rule maps' type; it registers how a map is freed when it makes the first
// one, so freeing a game system or a master list frees its rules too.
using RuleMapFreer = void (*)(RuleMap*);
void setRuleMapFreer(RuleMapFreer freer);
// Frees the master list's items (with children), its rule map and the record.
void freeMasterList(MasterList* list);
void freeMasterLists(MasterList* chain);
void freeStringDefs(StringDef* chain);
void freePreferenceParams(PreferenceParam* chain);
// Frees the loaded-data-sheet records, every master list with its items, the option-list tree,
// the string definitions, the definitions, the preference parameters and the rule maps; the record
// itself stays.
void freeGameSystemContents(GameSystem* system);

// ---- sheets

// Frees title, copyright, total cost formula, description, load script name, shortcuts file name,
// the associated files, the page information's tab and rule arrays and the data-file references,
// and clears the tag.
void clearFileInfo(FileInfo* sheet);
// The script layer registers how a sheet's script subroutines are freed; the teardown below runs it.
using SheetScriptRelease = void (*)(FileInfo& sheet);
void setSheetScriptRelease(SheetScriptRelease release);
// What the script layer keeps with a game system (its script menus and keys), freed with it.
using GameSystemScriptRelease = void (*)(GameSystem& system);
void setGameSystemScriptRelease(GameSystemScriptRelease release);
// The teardown of everything a sheet holds, in order: closing flag, notes and details, every list,
// every dialog, the definitions, the script subroutines and tables. freeSheet runs it before
// clearFileInfo.
void releaseSheetResources(FileInfo& sheet);
// Empties a data sheet whose read failed: the items of the first list slot, a game-system record
// still set (callers clear a shared one first, so one left here is a private copy), then
// clearFileInfo and the definitions. The record itself stays.
void freeSheetContents(FileInfo* sheet);
// The full teardown of an open sheet, ending with the record itself; the sheet leaves the map of
// open sheets.
void freeSheet(FileInfo* sheet);

}  // namespace scrivan
