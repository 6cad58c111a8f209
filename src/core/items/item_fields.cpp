// The item field table: each field's name, whether only its whole name selects it, and its reader.
#include "items/item_fields.h"

#include <new>
#include <optional>

#include "base/messages.h"
#include "base/numbers.h"
#include "base/text.h"
#include "formula/symbol_access.h"
#include "formula/value_conversion.h"
#include "formula/values.h"
#include "items/option_strings.h"
#include "items/option_values.h"
#include "sheet/item_tools.h"
#include "sheet/sheet_lookup.h"

namespace scrivan {
namespace {

// Turns a field name into text for one item. getItemField removes any backquotes, lets selectField
// pick the first matching table row and calls that row's read function; a name that no row accepts
// is looked up as an option of the item. The choice between name and alias and the readers for the
// current option also depend on the state returned by filterFieldState, and those option readers
// fail when no option is current. A reader returns false for no result, and its output reaches the
// caller's text only after success.
struct FieldReader {
    std::string_view name;
    bool wholeNameOnly;
    bool (*read)(ListItem& item, std::string& text);
};

bool flagText(bool on, std::string& text) {
    text = on ? "1" : "0";
    return true;
}

bool numberText(long long value, std::string& text) {
    text = formatInteger(value);
    return true;
}

bool copyText(const std::string& source, std::string& text) {
    text = source;
    return true;
}

// An item without a lookup array shows its level as a plain number. With one, the text comes from
// getLevelText, and a level that yields no text shows as "--", so this reader succeeds either way.
bool readLevel(ListItem& item, std::string& text) {
    if (item.lookupArray.empty()) {
        text = valueToText(item.level);
        return true;
    }
    std::optional<std::string> shown = getLevelText(&item);
    text = shown ? *shown : "--";
    return true;
}

bool readBonus(ListItem& item, std::string& text) {
    float bonus = 0;
    // A variable that can't be read gives an empty text but still counts as success, so the caller
    // gets 1 and can tell it from a bonus of zero, which is formatted as a number.
    text = readVariable(item.levelVariable, nullptr, &bonus) ? formatNumber(bonus) : "";
    return true;
}

// Subtracts the bonus from the variable's value: value 12 with bonus 2 gives 10. A variable that
// can't be read gives "0", again as a success. A float result is written with formatFixed;
// otherwise the bonus is converted to an integer first, and the subtraction runs in long long so
// that it can't overflow an int.
bool readBaseValue(ListItem& item, std::string& text) {
    TypedValue value;
    float bonus = 0;
    if (!readVariable(item.levelVariable, &value, &bonus))
        text = "0";
    else if (value.type == TypeFloat)
        text = formatFixed(value.f - bonus, 6);
    else
        text = formatInteger(static_cast<long long>(valueToInt(value)) - floatToInt(bonus));
    return true;
}

bool readItemLine(ListItem& item, std::string& text) {
    std::string line;
    // The size passed is 511 + 1 = 512, one more than the longest text the field may have.
    if (!formatItemLine(&item, line, MaxItemLineFieldChars + 1))
        return false;
    text = std::move(line);
    return true;
}

bool readName(ListItem& item, std::string& text) {
    const FilterFieldState* state = filterFieldState();
    text = state && state->useAliases ? itemDisplayName(&item) : item.name;
    return true;
}

// Null covers two cases alike: there is no filter state, or the state has no option at present.
ItemOption* currentFilterOption() {
    const FilterFieldState* state = filterFieldState();
    return state ? state->option : nullptr;
}

bool readOptionName(ListItem&, std::string& text) {
    const FilterFieldState* state = filterFieldState();
    // An option can be found only through a non-null state, so the null test on the option also
    // covers the later use of state->useAliases.
    const ItemOption* option = currentFilterOption();
    if (!option)
        return false;
    text = state->useAliases && !option->alias.empty() ? option->alias : option->name;
    return true;
}

bool readOptionQualifier(ListItem&, std::string& text) {
    const ItemOption* option = currentFilterOption();
    if (!option)
        return false;
    text = option->qualifier;
    return true;
}

// The filter's sheet wins over the item's own when it is set. Both the current option's value and
// options looked up by name get their sheet here, so they agree on it.
FileInfo* filterSheet(const ListItem& item) {
    const FilterFieldState* state = filterFieldState();
    return state && state->sheet ? state->sheet : item.sheet;
}

bool readOptionValue(ListItem& item, std::string& text) {
    ItemOption* option = currentFilterOption();
    return option && getOptString(filterSheet(item), &item, option, &text, OptStringChars, nullptr);
}

// Decodes the stored value from the option's kind and item reference, without the sheet that
// readOptionValue passes along.
bool readOptionTextValue(ListItem& item, std::string& text) {
    ItemOption* option = currentFilterOption();
    return option && decodeOptionValue(&item, option->kind, option->itemRef, option->value, nullptr, 0, &text,
                                       OptionValueChars);
}

bool readOptionLine(ListItem& item, std::string& text) {
    const FilterFieldState* state = filterFieldState();
    ItemOption* option = currentFilterOption();
    return option && formatOptionText(&item, *option, option->value, text, OptionValueChars, state->useAliases);
}

// The fallback for names outside the table; any non-zero result of the lookup counts as found.
bool readNamedOption(ListItem& item, std::string_view name, std::string& text) {
    return getOptionByName(name, filterSheet(item), &item, &text, OptStringChars, nullptr, true) != 0;
}

int optionCount(const ListItem& item) {
    int count = 0;
    for (const ItemOption* option = item.options; option; option = option->next)
        ++count;
    return count;
}

// In the order in which a leading part of a name selects them.
const FieldReader ItemFields[] = {
    {"cost", false, [](ListItem& i, std::string& t) { return copyText(formatNumber(i.totalCost), t); }},
    {"basecost", false, [](ListItem& i, std::string& t) { return copyText(formatNumber(i.cost), t); }},
    {"format", false, readItemLine},
    {"item", false, readItemLine},
    {"level", false, readLevel},
    {"bonus", false, readBonus},
    {"basevalue", false, readBaseValue},
    {"indent", false, [](ListItem& i, std::string& t) { return numberText(i.depth, t); }},
    {"listindex", false, [](ListItem& i, std::string& t) { return numberText(i.listBoxRow + 1LL, t); }},
    {"sublist", false, [](ListItem& i, std::string& t) { return flagText(i.isSublist(), t); }},
    {"childcost", false, [](ListItem& i, std::string& t) { return copyText(formatNumber(i.childrenTotal), t); }},
    {"checkfailed", false, [](ListItem& i, std::string& t) { return flagText(i.flags2 & ItemViolation, t); }},
    {"editdlg", false,
     [](ListItem& i, std::string& t) { return numberText(bitField(i.flags, ItemEditDialogShift, 3), t); }},
    {"generic", false, [](ListItem& i, std::string& t) { return flagText(i.flags & ItemGeneric, t); }},
    {"excluded", false, [](ListItem& i, std::string& t) { return flagText(i.flags & ItemNotInTotal, t); }},
    {"atdefault", false,
     [](ListItem& i, std::string& t) { return flagText((i.flags & ItemUseDefault) || (i.flags2 & ItemDefBased), t); }},
    {"see", false, [](ListItem& i, std::string& t) { return flagText(i.flags2 & ItemSee, t); }},
    {"name", false, readName},
    {"defaultValue", false, [](ListItem& i, std::string& t) { return copyText(i.defaultText, t); }},
    {"class", false, [](ListItem& i, std::string& t) { return copyText(i.itemClass, t); }},
    {"category", false, [](ListItem& i, std::string& t) { return copyText(i.category, t); }},
    {"varname", false, [](ListItem& i, std::string& t) { return copyText(i.variableName, t); }},
    {"exp", false, [](ListItem& i, std::string& t) { return copyText(i.levelText, t); }},
    {"formula", false, [](ListItem& i, std::string& t) { return copyText(i.formula, t); }},
    {"notes", false, [](ListItem& i, std::string& t) { return copyText(i.notes, t); }},
    {"origname", false, [](ListItem& i, std::string& t) { return copyText(i.original, t); }},
    {"parent", false, [](ListItem& i, std::string& t) { return copyText(i.parent ? i.parent->name : "", t); }},
    {"prereq", false, [](ListItem& i, std::string& t) { return copyText(i.requirements, t); }},
    {"dsid", true, [](ListItem& i, std::string& t) { return copyText(i.dataSheetId.str(), t); }},
    {"optname", true, readOptionName},
    {"optvalue", true, readOptionValue},
    {"opttextvalue", true, readOptionTextValue},
    {"option", true, readOptionLine},
    {"options", true, [](ListItem& i, std::string& t) { return numberText(optionCount(i), t); }},
    {"alias", false, [](ListItem& i, std::string& t) { return copyText(i.alias, t); }},
    {"optqualifier", false, readOptionQualifier},
};

// The field a name selects: a quoted name equals a field name, a plain one begins one.
const FieldReader* selectField(std::string_view name, bool quoted) {
    // One pass tests each row for a whole and a leading match together, so row order decides:
    // plain "base" gives basecost, and basevalue needs at least "basev". A new row placed early
    // can take over short names that now reach a later row.
    for (const FieldReader& field : ItemFields) {
        bool whole = equalsNoCase(field.name, name);
        // Rows marked for whole names are passed over for anything shorter: plain "opt" skips
        // optname, optvalue, opttextvalue, option and options, and ends at optqualifier.
        if (whole || (!quoted && !field.wholeNameOnly && startsWithNoCase(field.name, name)))
            return &field;
    }
    // Null sends getItemField on to the item's options; plain "ds" ends here, because dsid needs
    // its whole name.
    return nullptr;
}

// The name inside backquotes: up to the next backquote or the end, at most 62 characters.
std::string quotedFieldName(std::string_view name) {
    // The caller has already seen the leading backquote, so the name holds at least one character
    // and substr(1) can't throw.
    std::string_view inner = name.substr(1);
    // With no closing backquote find returns npos and the whole rest is kept; anything after a
    // closing one is dropped.
    inner = inner.substr(0, inner.find('`'));
    return utf8Cut(inner, MaxQuotedFieldNameChars);
}

}  // namespace

int getItemField(ListItem* item, std::string_view name, std::string& text) {
    if (!item)
        return 0;
    bool quoted = name.starts_with('`');
    std::string fieldName = quoted ? quotedFieldName(name) : std::string(name);
    // Readers fill this local string, so a failure or an exception halfway leaves the caller's
    // text as it was.
    std::string value;
    try {
        const FieldReader* field = selectField(fieldName, quoted);
        // A quoted name that equals no field goes on to the option lookup too, with its backquotes
        // already removed.
        bool read = field ? field->read(*item, value) : readNamedOption(*item, fieldName, value);
        if (!read)
            return 0;
        text = std::move(value);
        return 1;
    } catch (const std::bad_alloc&) {
        // Running out of memory in a lookup or reader is reported here and ends in the same 0 as a
        // failed read.
        showOutOfMemory();
        return 0;
    }
}

}  // namespace scrivan
