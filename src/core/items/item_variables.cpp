// The item variables: the table of 43 names, the resolver hook and its nesting bracket.
#include "items/item_variables.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/registry_settings.h"
#include "base/text.h"
#include "formula/symbol_access.h"
#include "formula/value_conversion.h"
#include "formula/values.h"
#include "items/option_strings.h"
#include "items/option_values.h"
#include "sheet/item_tools.h"
#include "sheet/records.h"
#include "sheet/sheet_lookup.h"

namespace scrivan {
namespace {

// Answers the "@name" lookups of formulas for the item that the innermost bracket holds.
// beginItemVariables installs the hook on a table and pushes a bracket, setCurrentItem chooses the
// item and option, and endItemVariables pops the bracket and puts the earlier resolver back. A
// lookup enters through itemVariableHook, which tries getItemVariable and passes a name that fails
// there to the resolver underneath. The bracket stack and the blank-sheet choice are shared by the
// whole module, so begin and end calls have to pair up, the last opened closed first.
constexpr size_t ItemVariableTextChars = 1024;

// One open bracket: the table it installed the hook on, the resolver it replaced there, and its
// current item and option.
struct Bracket {
    FileInfo* sheet = nullptr;
    SymbolTable* table = nullptr;
    SymbolResolver previousResolver = nullptr;
    ListItem* item = nullptr;
    ItemOption* option = nullptr;
};

// The last element is the innermost bracket. Outer ones are looked at only by previousResolver;
// their item and option wait unread until the brackets above them end.
std::vector<Bracket> brackets;
bool blankCharSheet = false;

// The value points at the copy made by keepValueText, so a caller's local string, such as the line
// built in itemLine, may go out of scope once the value is made.
TypedValue text(std::string_view value) {
    TypedValue v;
    v.type = TypeString;
    v.s = const_cast<char*>(keepValueText(value));
    return v;
}
// The wide parameter lets a caller do its arithmetic in 64 bits before the cast, as "listindex"
// does when it adds 1 to the row.
TypedValue number(long long value) { return integerValue(static_cast<int32_t>(value)); }
TypedValue flag(bool on) { return integerValue(on ? 1 : 0); }

// getItemVariable refuses a needsOption row when no option is current, so the readers of those
// rows use the option pointer without testing it. A reader that returns false makes the name
// unresolved, and the hook then asks the resolver below.
struct Variable {
    std::string_view name;
    bool needsOption;
    bool (*read)(ListItem& item, ItemOption* option, TypedValue& value);
};

// The level variable's value without its bonus, in the type the variable has: 7.5 with a bonus of
// 2 reads 5.5, while an integer 7 reads 5. An item whose level variable cannot be read gives 0.
bool baseValue(ListItem& item, ItemOption*, TypedValue& v) {
    TypedValue value;
    float bonus = 0;
    if (!readVariable(item.levelVariable, &value, &bonus))
        v = integerValue(0);
    else if (value.type == TypeFloat)
        v = floatValue(value.f - bonus);
    else
        v = integerValue(valueToInt(value) - floatToInt(bonus));
    return true;
}

bool bonusValue(ListItem& item, ItemOption*, TypedValue& v) {
    float bonus = 0;
    v = readVariable(item.levelVariable, nullptr, &bonus) ? floatValue(bonus) : integerValue(0);
    return true;
}

bool itemLine(ListItem& item, ItemOption*, TypedValue& v) {
    std::string line;
    if (!formatItemLine(&item, line, ItemVariableTextChars))
        return false;
    v = text(line);
    return true;
}

// A string level is copied into the ring, so the result does not point into the item's own text;
// other types are plain values.
bool levelValue(ListItem& item, ItemOption*, TypedValue& v) {
    v = item.level.type == TypeString ? text(textOf(item.level)) : item.level;
    return true;
}

bool optionLine(ListItem& item, ItemOption* option, TypedValue& v) {
    std::string line;
    if (!formatOptionText(&item, *option, option->value, line, ItemVariableTextChars, false))
        return false;
    v = text(line);
    return true;
}

// Both forms of the option's value come from a single decoding; displayPart selects the one for
// "opttextvalue", otherwise the one for "optnumbervalue" is taken.
bool optionPart(ListItem& item, ItemOption* option, TypedValue& v, bool displayPart) {
    std::string value;
    std::string display;
    if (!decodeOptionValue(&item, option->kind, option->itemRef, option->value, &value, ItemVariableTextChars,
                           &display, ItemVariableTextChars))
        return false;
    v = text(displayPart ? display : value);
    return true;
}

const char* optionTypeName(int32_t kind) {
    switch (kind) {
    case OptionAdj: case OptionAdjDistLevel: case OptionAdjDistCost: return "Adjustment";
    case OptionText: return "Text";
    case OptionExp: return "Expression";
    case OptionFrac: return "Fraction";
    case OptionMult: return "Multiplier";
    case OptionAdd: return "Addition";
    case OptionPercent: return "Percentage";
    case OptionAuxCost: return "AuxCost";
    default: return "Option";
    }
}

// The nine-bit weight read back as a signed number.
int32_t randomWeight(const ListItem& item) {
    // The field holds 0 to 511, and the upper half stands for negative numbers: 255 stays 255, 256
    // becomes -256 and 511 becomes -1.
    int32_t weight = static_cast<int32_t>(bitField(item.flags, ItemRandShift, 9));
    return weight >= 256 ? weight - 512 : weight;
}

// Sorted by name without case; the id of a variable is its position.
const Variable Variables[] = {
    {"alias", false, [](ListItem& i, ItemOption*, TypedValue& v) { return v = text(i.alias), true; }},
    {"atdefault", false,
     [](ListItem& i, ItemOption*, TypedValue& v) {
         // Assignment binds tighter than the comma, so the value is stored first and the lambda
         // then returns true. The other one-line readers of the table use the same form.
         return v = flag((i.flags & ItemUseDefault) || (i.flags2 & ItemDefBased)), true;
     }},
    {"autoAdded", false, [](ListItem& i, ItemOption*, TypedValue& v) { return v = flag(i.flags & ItemAutoAdded), true; }},
    {"autoID", false, [](ListItem& i, ItemOption*, TypedValue& v) { return v = number(i.autoId), true; }},
    {"autoitems", false, [](ListItem& i, ItemOption*, TypedValue& v) { return v = text(i.autoItems), true; }},
    {"autoParent", false, [](ListItem& i, ItemOption*, TypedValue& v) { return v = number(i.autoParentId), true; }},
    {"basecost", false, [](ListItem& i, ItemOption*, TypedValue& v) { return v = floatValue(i.cost), true; }},
    {"basevalue", false, baseValue},
    {"blankcharsheet", false, [](ListItem&, ItemOption*, TypedValue& v) { return v = flag(blankCharSheet), true; }},
    {"bonus", false, bonusValue},
    {"category", false, [](ListItem& i, ItemOption*, TypedValue& v) { return v = text(i.category), true; }},
    {"checkrequirements", false, [](ListItem&, ItemOption*, TypedValue& v) { return v = flag(settingOn(setting::CheckReq)), true; }},
    {"class", false, [](ListItem& i, ItemOption*, TypedValue& v) { return v = text(i.itemClass), true; }},
    {"cost", false, [](ListItem& i, ItemOption*, TypedValue& v) { return v = floatValue(i.totalCost), true; }},
    {"defaultValue", false, [](ListItem& i, ItemOption*, TypedValue& v) { return v = text(i.defaultText), true; }},
    {"dsid", false, [](ListItem& i, ItemOption*, TypedValue& v) { return v = text(i.dataSheetId.view()), true; }},
    {"editdlg", false,
     [](ListItem& i, ItemOption*, TypedValue& v) { return v = number(bitField(i.flags, ItemEditDialogShift, 3)), true; }},
    {"excluded", false, [](ListItem& i, ItemOption*, TypedValue& v) { return v = flag(i.flags & ItemNotInTotal), true; }},
    {"exp", false, [](ListItem& i, ItemOption*, TypedValue& v) { return v = text(i.levelText), true; }},
    {"format", false, [](ListItem& i, ItemOption*, TypedValue& v) { return v = text(i.format), true; }},
    {"formula", false, [](ListItem& i, ItemOption*, TypedValue& v) { return v = text(i.formula), true; }},
    {"generic", false, [](ListItem& i, ItemOption*, TypedValue& v) { return v = flag(i.flags & ItemGeneric), true; }},
    {"indent", false, [](ListItem& i, ItemOption*, TypedValue& v) { return v = number(i.depth), true; }},
    {"item", false, itemLine},
    {"level", false, levelValue},
    {"listindex", false, [](ListItem& i, ItemOption*, TypedValue& v) { return v = number(i.listBoxRow + 1LL), true; }},
    {"name", false, [](ListItem& i, ItemOption*, TypedValue& v) { return v = text(i.name), true; }},
    {"nchildren", false, [](ListItem& i, ItemOption*, TypedValue& v) { return v = number(countChildren(&i)), true; }},
    {"notes", false, [](ListItem& i, ItemOption*, TypedValue& v) { return v = text(i.notes), true; }},
    {"option", true, optionLine},
    {"options", false, [](ListItem& i, ItemOption*, TypedValue& v) { return v = number(countPrintableOptions(&i)), true; }},
    {"optname", true, [](ListItem&, ItemOption* o, TypedValue& v) { return v = text(o->name), true; }},
    {"optnumbervalue", true, [](ListItem& i, ItemOption* o, TypedValue& v) { return optionPart(i, o, v, false); }},
    {"optqualifier", true,
     [](ListItem&, ItemOption* o, TypedValue& v) {
         // An empty qualifier reads as the number 0 and not as an empty text, so the type of this
         // variable depends on the option.
         return v = o->qualifier.empty() ? integerValue(0) : text(o->qualifier), true;
     }},
    {"opttextvalue", true, [](ListItem& i, ItemOption* o, TypedValue& v) { return optionPart(i, o, v, true); }},
    {"opttype", true, [](ListItem&, ItemOption* o, TypedValue& v) { return v = text(optionTypeName(o->kind)), true; }},
    {"optvalue", true,
     [](ListItem& i, ItemOption* o, TypedValue& v) { return getOptString(itemVariableSheet(), &i, o, nullptr, 0, &v) != 0; }},
    {"origname", false,
     [](ListItem& i, ItemOption*, TypedValue& v) { return v = text(i.original.empty() ? i.name : i.original), true; }},
    {"parent", false,
     [](ListItem& i, ItemOption*, TypedValue& v) {
         // Without a parent, or with an unnamed one, the name stays unresolved instead of reading
         // as an empty text.
         if (!i.parent || i.parent->name.empty())
             return false;
         return v = text(i.parent->name), true;
     }},
    {"prereq", false,
     [](ListItem& i, ItemOption*, TypedValue& v) {
         return v = i.requirements.empty() ? integerValue(0) : text(i.requirements), true;
     }},
    {"rand", false, [](ListItem& i, ItemOption*, TypedValue& v) { return v = number(randomWeight(i)), true; }},
    {"see", false, [](ListItem& i, ItemOption*, TypedValue& v) { return v = flag(i.flags2 & ItemSee), true; }},
    {"sublist", false, [](ListItem& i, ItemOption*, TypedValue& v) { return v = flag(i.isSublist()), true; }},
};
// This catches a row added or lost, but not a row in the wrong place: findVariable searches by
// halves, so a new name must go in at its sorted position, ignoring case, or lookups can miss it
// and its neighbours.
static_assert(std::size(Variables) == 43);

const Variable* findVariable(std::string_view name) {
    // lower_bound gives the first name that does not sort before the one asked for, which may be a
    // different name: "opt" lands on "option". The equality test turns that down, so a shortened
    // name is never matched in this table and goes on to the item's options.
    auto found = std::lower_bound(std::begin(Variables), std::end(Variables), name,
                                  [](const Variable& v, std::string_view n) { return compareNoCaseText(v.name, n) < 0; });
    return found != std::end(Variables) && equalsNoCase(found->name, name) ? found : nullptr;
}

// The resolver below the hook: the innermost bracket's own, passing over brackets nested on the
// same table (whose "previous" resolver is the hook itself).
SymbolResolver previousResolver() {
    // When two brackets are open on one table, the inner one saved the hook itself, and calling
    // that would recurse without end. The walk skips it and returns what the outer bracket saved.
    for (auto bracket = brackets.rbegin(); bracket != brackets.rend(); ++bracket)
        if (bracket->previousResolver != itemVariableHook)
            return bracket->previousResolver;
    return nullptr;
}

}  // namespace

// The table is tried before the options, so an option called "cost" cannot be reached by that name
// here. The output is written only on success, and a null output merely asks whether the name
// resolves.
int getItemVariable(ListItem* item, std::string_view name, TypedValue* value) {
    if (!item)
        return 0;
    TypedValue result = integerValue(0);
    if (const Variable* variable = findVariable(name)) {
        ItemOption* option = currentVariableOption();
        if (variable->needsOption && !option)
            return 0;
        if (!variable->read(*item, option, result))
            return 0;
    } else if (!getOptionByName(name, itemVariableSheet(), item, nullptr, 0, &result, false)) {
        return 0;
    }
    // A string value without a pointer becomes an empty text, so a caller that gets a string can
    // read it without a null test.
    if (result.type == TypeString && !result.s)
        result = text("");
    if (value)
        *value = result;
    return 1;
}

void beginItemVariables(FileInfo* sheet, SymbolTable* table) {
    // The outer bracket keeps its item and option below this one until this one ends.
    Bracket bracket;
    bracket.sheet = sheet;
    bracket.table = table;
    // Without a table nothing is hooked, but the bracket is still pushed, so the matching
    // endItemVariables call removes this bracket and not an outer one.
    bracket.previousResolver = table ? installSymbolResolver(table, itemVariableHook) : nullptr;
    brackets.push_back(bracket);
}

// Changes the innermost bracket only. The pointers are borrowed: the item and option must stay
// alive for as long as they are current, because the next "@" lookup reads through them.
void setCurrentItem(ListItem* item, ItemOption* option) {
    if (brackets.empty())
        return;
    brackets.back().item = item;
    brackets.back().option = option;
}

void endItemVariables() {
    if (brackets.empty())
        return;
    // Copied before the pop, which destroys the element. Putting back the saved resolver is right
    // only if this bracket was the last one installed on the table, hence the strict nesting.
    Bracket bracket = brackets.back();
    brackets.pop_back();
    if (bracket.table)
        installSymbolResolver(bracket.table, bracket.previousResolver);
}

int itemVariableHook(const char* name, TypedValue* value) {
    std::string_view text = name ? std::string_view(name) : std::string_view();
    ListItem* item = currentVariableItem();
    if (item && text.starts_with('@') && getItemVariable(item, text.substr(1), value))
        return 1;
    // Reached for names without "@", when no item is current and for "@" names the item does not
    // know. The earlier resolver gets the name whole, with its "@".
    SymbolResolver previous = previousResolver();
    return previous ? previous(name, value) : 0;
}

ListItem* currentVariableItem() { return brackets.empty() ? nullptr : brackets.back().item; }
ItemOption* currentVariableOption() { return brackets.empty() ? nullptr : brackets.back().option; }
FileInfo* itemVariableSheet() { return brackets.empty() ? nullptr : brackets.back().sheet; }
SymbolTable* itemVariableTable() { return brackets.empty() ? nullptr : brackets.back().table; }
int itemVariableDepth() { return static_cast<int>(brackets.size()); }

// The choice belongs to no bracket: it stays until it is set again, whatever brackets open or end.
void setBlankCharSheet(bool chosen) { blankCharSheet = chosen; }

}  // namespace scrivan
