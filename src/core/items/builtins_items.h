// What the built-ins over items, lists and options offer beside the formula language: item
// conditions, item information texts, dialog field values, and the category tallies they use.
#pragma once

#include <string_view>

#include "formula/typed_value.h"

namespace scrivan {

struct FileInfo;
struct ListItem;
struct Symbol;
struct SymbolTable;

// A list name given to a built-in keeps this many characters; texts that built-ins make, more.
constexpr size_t MaxListArgumentNameChars = 31;
constexpr size_t MaxConditionOptionChars = 127;
constexpr size_t ItemInfoRoom = 128;
constexpr size_t MaxListedOptionChars = 255;
constexpr size_t MaxDefaultPartChars = 511;
// The value that itemcostfunction and itemcheckexpression put into the formula, as a text.
constexpr size_t ArgumentTextChars = 256;
constexpr size_t DefaultTextRoom = 1000;

// True when the item meets the condition: "@option=formula" (the option's value equals the
// formula's) or a category name. The context item is the formula's context.
bool itemMatchesCondition(ListItem* context, ListItem* item, std::string_view condition);

// The value of the text for the item: option references put in, then evaluated when it reads as a
// value, else the text itself. 1 with a result that owns its text, or 0.
int itemInfo(SymbolTable* table, ListItem* item, ListItem* context, std::string_view text, TypedValue* result);

// A dialog field's value by its kind (the value owns its text). 1, or 0 when a text cannot be made.
int getDialogFieldValue(FileInfo* sheet, std::string_view dialog, std::string_view field, bool* found,
                        TypedValue* value);

// Installs the built-ins over items, lists and options (iteminfo, optvalue, countitems...) in the
// built-in table; installCoreServices calls it. Before that, a formula calling one of them fails.
void installItemBuiltins();

// Fills the arrays with the list's category names, summed total costs and counts (the requirements
// layer supplies it). The number of categories, or -1.
using CategoryTallyArrays = int (*)(FileInfo* sheet, std::string_view list, Symbol* names, Symbol* costs,
                                    Symbol* counts);
CategoryTallyArrays setCategoryTallyArrays(CategoryTallyArrays tally);

}  // namespace scrivan
