// Option strings: an option's value as text and as a typed value by its kind, the lookups of an
// option by name, prefix or position through inherited options, and option and child counts.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "formula/typed_value.h"

namespace scrivan {

struct FileInfo;
struct ItemOption;
struct ListItem;

// The room of the value and display parts that getOptString decodes.
constexpr size_t OptStringChars = 1024;

// The option's text ("display, value" when they differ, else the value) and typed value by kind:
// adjustments, fractions, multipliers, auxiliary and distributed costs evaluate their value part;
// text options give it as a string; Expression options evaluate; additions and percentages give
// the leading integer. 1, or 0 for no option, a failed evaluation (reported) or an unknown kind.
// A string value stays valid for the next several string values made here (a ring of texts).
int getOptString(FileInfo* sheet, ListItem* item, const ItemOption* option, std::string* text, size_t size,
                 TypedValue* value);
// The first option of that name or alias; without the exact flag, a name that begins an option's
// name also does, an exact name or alias of the same item winning. 0 when there is none.
int getOptionByName(std::string_view name, FileInfo* sheet, ListItem* item, std::string* text, size_t size,
                    TypedValue* value, bool exact);
// The n-th option (from 1; 1 or less: the first) of that name or alias, or of any name for an empty
// name, over the same inherited chain. 0 when there is none.
int getOptionByIndex(std::string_view name, int position, FileInfo* sheet, ListItem* item, std::string* text,
                     size_t size, TypedValue* value);
// The option getOptionByName would take, or null.
const ItemOption* findOptionByName(ListItem* item, std::string_view name, bool exact);

int countChildren(const ListItem* item);
// The options that are neither noprint nor switched off; those of inheriting ancestors too, unless
// the game-system parameter "PrintInheritedOptions" of the sheet begins with "0".
int countPrintableOptions(ListItem* item, FileInfo* sheet = nullptr);

// The game-system parameters (kept by the script layer): the value of a parameter of the sheet's
// game system, or nothing. Returns the reader installed before.
using GameSystemParamReader = std::optional<std::string> (*)(FileInfo* sheet, std::string_view name);
GameSystemParamReader setGameSystemParamReader(GameSystemParamReader reader);

// A text kept for string values handed out by this module and the item variables.
const char* keepValueText(std::string_view text);

}  // namespace scrivan
