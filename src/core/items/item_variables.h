// The "@" item variables that formulas read while an item is current: their table, the resolver
// hook installed on a symbol table, and the nesting bracket that chooses the current item.
#pragma once

#include <cstddef>
#include <string_view>

#include "formula/typed_value.h"

namespace scrivan {

struct FileInfo;
struct ItemOption;
struct ListItem;
struct SymbolTable;

// The item's variable of that name (without the "@"): its own table of names, else the item's
// option of that name (a leading part allowed). 1, or 0 when the name cannot be resolved. A string
// value lives in the module's ring of texts.
int getItemVariable(ListItem* item, std::string_view name, TypedValue* value);

// Installs the hook on the table for the sheet, saving the resolver, current item and option that
// it replaces; endItemVariables restores them, so brackets nest (an inner walk gives the outer
// walk's current item back). The current item and option start empty.
void beginItemVariables(FileInfo* sheet, SymbolTable* table);
void setCurrentItem(ListItem* item, ItemOption* option);
// Ends the innermost bracket; nothing without one.
void endItemVariables();

// The resolver: "@name" with a current item goes to getItemVariable; every other name (and a name
// the item does not know) to the resolver that was installed before, or fails.
int itemVariableHook(const char* name, TypedValue* value);

// The state of the innermost bracket (null outside any).
ListItem* currentVariableItem();
ItemOption* currentVariableOption();
FileInfo* itemVariableSheet();
SymbolTable* itemVariableTable();
// How many brackets are open.
int itemVariableDepth();

// The print-template chooser's "blank sheet" choice, read as "@blankcharsheet".
void setBlankCharSheet(bool chosen);

}  // namespace scrivan
