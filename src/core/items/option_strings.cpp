// Option strings, option lookups by name and position, and the counts of children and printable
// options.
#include "items/option_strings.h"

#include <array>

#include "base/messages.h"
#include "base/text.h"
#include "base/text_utils.h"
#include "formula/expression.h"
#include "formula/value_conversion.h"
#include "formula/values.h"
#include "items/item_costs.h"
#include "items/item_variables.h"
#include "items/option_values.h"
#include "sheet/records.h"

namespace scrivan {
namespace {

// String values handed out stay valid while this many newer ones are made.
constexpr size_t KeptValueTexts = 16;

// These strings own the characters that string results point at, because TypedValue::s is a bare
// pointer. Slots are reused in rotation, so code that keeps such a value for longer must copy the
// text.
std::array<std::string, KeptValueTexts> keptTexts;
size_t nextKeptText = 0;

GameSystemParamReader theParamReader = nullptr;

bool inheritsFrom(const ListItem* item) { return item->parent && (item->parent->flags & ItemInheritOpts); }

// The inherit flag is read from the parent, not from the item itself, so the walk up ends at the
// first parent without ItemInheritOpts.
ListItem* nextOwner(ListItem* owner) { return inheritsFrom(owner) ? owner->parent : nullptr; }

bool namedAs(const ItemOption& option, std::string_view name) {
    return equalsNoCase(option.name, name) || (!option.alias.empty() && equalsNoCase(option.alias, name));
}

// Signs may be stacked or mixed, hence the loop: "**2" loses one "*" per turn and comes out as
// "2". A sign found by multiplicationSignAt can take several bytes, so the length it returns is
// removed.
std::string_view withoutMultiplySigns(std::string_view value) {
    for (;;) {
        if (value.starts_with('*'))
            value.remove_prefix(1);
        else if (size_t length = multiplicationSignAt(value, 0))
            value.remove_prefix(length);
        else
            return value;
    }
}

// The table of the item variables goes first, then that of the given sheet, then that of the
// item's own sheet. The result can be null when none of them has one.
SymbolTable* evaluationTable(FileInfo* sheet, const ListItem* item) {
    if (SymbolTable* table = itemVariableTable())
        return table;
    if (sheet && sheet->symbolTable)
        return sheet->symbolTable;
    return item && item->sheet ? item->sheet->symbolTable : nullptr;
}

// The value part evaluated as a formula; a string result is kept in the ring.
bool evaluateValuePart(SymbolTable* table, std::string_view text, TypedValue* value) {
    TypedValue result = integerValue(0);
    if (parseExp(table, text, &result) != 0) {
        reportExpressionError(text);
        return false;
    }
    // The result's pointer is exchanged for one into the ring, so its lifetime follows the ring's
    // rule and not that of the evaluation.
    if (result.type == TypeString)
        result.s = const_cast<char*>(keepValueText(textOf(result)));
    if (value)
        *value = result;
    return true;
}

TypedValue textValue(std::string_view text) {
    TypedValue value;
    value.type = TypeString;
    value.s = const_cast<char*>(keepValueText(text));
    return value;
}

}  // namespace

const char* keepValueText(std::string_view text) {
    std::string& slot = keptTexts[nextKeptText];
    // After slot 15 the index returns to 0, so the seventeenth text overwrites the first.
    nextKeptText = (nextKeptText + 1) % KeptValueTexts;
    slot.assign(text);
    return slot.c_str();
}

int getOptString(FileInfo* sheet, ListItem* item, const ItemOption* option, std::string* text, size_t size,
                 TypedValue* value) {
    if (!option)
        return 0;
    if (option->kind == OptionExp) {
        std::string result;
        TypedValue typed;
        if (!evalExpressionOption(item, option->value, &result, OptStringChars, &typed))
            return 0;
        if (text)
            *text = copyBounded(result, size);
        // A string result is handed out as a ring copy of its text form; a number goes out
        // unchanged.
        if (value)
            *value = typed.type == TypeString ? textValue(result) : typed;
        return 1;
    }
    std::string part;
    std::string display;
    if (!decodeOptionValue(item, option->kind, option->itemRef, option->value, &part, OptStringChars, &display,
                           OptStringChars))
        return 0;
    // Display "High" with value "3" gives "High, 3"; when both parts are "3" the text is just "3".
    std::string shown = !display.empty() && display != part ? display + ", " + part : part;
    switch (option->kind) {
    case OptionAdj: case OptionFrac: case OptionMult: case OptionAuxCost: case OptionAdjDistLevel:
    case OptionAdjDistCost:
        // The value part is evaluated only for a caller that wants the typed value. With a null
        // value, a part that is no valid formula still gives its text and returns 1.
        if (value) {
            // Fractions and multipliers read as the cost engine reads them ("1 1/2" is 1.5); any
            // other value part is a formula.
            if (std::optional<TypedValue> number = modifierNumber(option->kind, part)) {
                *value = *number;
                break;
            }
            std::string_view formula = option->kind == OptionMult ? withoutMultiplySigns(part) : part;
            if (!evaluateValuePart(evaluationTable(sheet, item), formula, value))
                return 0;
        }
        break;
    case OptionText:
        if (value)
            *value = textValue(shown);
        break;
    case OptionAdd:
    case OptionPercent:
        if (value)
            *value = integerValue(leadingInteger(part));
        break;
    default:
        showMessage("Internal Error in getOptString");
        return 0;
    }
    // Written last, so a failed evaluation or an unknown kind leaves the caller's text as it was.
    if (text)
        *text = copyBounded(shown, size);
    return 1;
}

const ItemOption* findOptionByName(ListItem* item, std::string_view name, bool exact) {
    for (ListItem* owner = item; owner; owner = nextOwner(owner)) {
        // The prefix match is kept per owner. An exact name later in the same list beats it, but a
        // prefix match on the item itself beats an exact name on its parent.
        const ItemOption* prefixed = nullptr;
        for (const ItemOption* option = owner->options; option; option = option->next) {
            if (namedAs(*option, name))
                return option;
            if (!exact && !prefixed && startsWithNoCase(option->name, name))
                prefixed = option;
        }
        if (prefixed)
            return prefixed;
    }
    return nullptr;
}

int getOptionByName(std::string_view name, FileInfo* sheet, ListItem* item, std::string* text, size_t size,
                    TypedValue* value, bool exact) {
    const ItemOption* option = findOptionByName(item, name, exact);
    return option ? getOptString(sheet, item, option, text, size, value) : 0;
}

int getOptionByIndex(std::string_view name, int position, FileInfo* sheet, ListItem* item, std::string* text,
                     size_t size, TypedValue* value) {
    int wanted = position < 1 ? 1 : position;
    // The count runs on across owners: with two matches on the item and one on its parent,
    // position 3 is the parent's. The option is still decoded for the item asked about, not for
    // its owner.
    int counted = 0;
    for (ListItem* owner = item; owner; owner = nextOwner(owner))
        for (const ItemOption* option = owner->options; option; option = option->next)
            if ((name.empty() || namedAs(*option, name)) && ++counted == wanted)
                return getOptString(sheet, item, option, text, size, value);
    return 0;
}

int countChildren(const ListItem* item) {
    int count = 0;
    // Counts direct children only; an item that is no sublist gives 0 even if it has a child
    // chain.
    if (item && item->isSublist())
        for (const ListItem* child = item->children; child; child = child->next)
            ++count;
    return count;
}

int countPrintableOptions(ListItem* item, FileInfo* sheet) {
    if (!item)
        return 0;
    if (!sheet)
        sheet = itemVariableSheet();
    std::optional<std::string> inherited;
    if (theParamReader && sheet)
        inherited = theParamReader(sheet, "PrintInheritedOptions");
    // Without a reader, a sheet or the parameter, inherited options count too; only a value that
    // begins with "0" stops the walk at the item itself.
    bool withInherited = !(inherited && inherited->starts_with('0'));
    int count = 0;
    for (ListItem* owner = item; owner; owner = withInherited ? nextOwner(owner) : nullptr)
        for (const ItemOption* option = owner->options; option; option = option->next)
            if (!(option->flags & OptionNoPrint) && !isSwitchedOff(option->value))
                ++count;
    return count;
}

GameSystemParamReader setGameSystemParamReader(GameSystemParamReader reader) {
    GameSystemParamReader previous = theParamReader;
    theParamReader = reader;
    return previous;
}

}  // namespace scrivan
